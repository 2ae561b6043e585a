#!/usr/bin/env bash
# The benchmark, in one command: zavtok against `wc -l` on generated databases of 1 MB, 100 MB
# and 1 GB without faults, and on a 100 MB database whose every entry line draws two diagnostics,
# its report written to a file. Prints each comparison and the figures against the targets.
#
#   bench/run.sh [RUNS]    RUNS timed runs of each command per database (default 7)
#
# Builds build/bench (the configuration the default preset ships, RelWithDebInfo, without the
# tests). The databases go to $ZAVTOK_BENCH_DATA (default build/bench/data), one at a time, and
# are removed at the end; the largest needs about 1.5 GB of free space with its neighbours.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-7}
build=build/bench
data=${ZAVTOK_BENCH_DATA:-$build/data}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAVTOK_BUILD_TESTS=OFF \
  -DZAVTOK_BENCH=ON >/dev/null
cmake --build "$build" | grep -E 'warning|error' || true
test -x "$build/bench/zavtok_compare"

mkdir -p "$data"
trap 'rm -rf "$data"' EXIT
free_mb=$(df -Pm "$data" | awk 'NR == 2 { print $4 }')
if [ "$free_mb" -lt 1600 ]; then
  echo "bench/run.sh: $free_mb MB free under $data, 1600 MB needed" >&2
  exit 1
fi

echo "machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
  "$(uname -sr), $(wc --version | head -1)"
echo "runs: $runs of each command per database, alternating, after one warm-up run of each"
echo

results=$data/results
: >"$results"
measure() {
  local label=$1 size=$2 faults=$3
  local dir=$data/$label
  mkdir -p "$dir"
  "$build/bench/zavtok_generate" "$dir/QUARVEL.TXT" "$size" "$faults"
  "$build/bench/zavtok_compare" "$build/zavtok" "$dir" "$runs" "$label" |
    tee >(grep '^RESULT' >>"$results") | grep -v '^RESULT'
  rm -rf "$dir"
}
measure clean-1MB 1000000 0
measure clean-100MB 100000000 0
measure clean-1GB 1000000000 0
measure faults-100MB 100000000 all-faults
wait

echo
awk '
  { bytes[$2] = $3; zavtok[$2] = $4; wc[$2] = $5; rss[$2] = $6
    if ($6 > peak) peak = $6 }
  function verdict(ok) { return ok ? "met" : "MISSED" }
  END {
    ratio = zavtok["clean-100MB"] / wc["clean-100MB"]
    printf "clean 100 MB against wc -l: %.2fx (target at most 2x): %s\n", ratio, verdict(ratio <= 2)
    clean = bytes["clean-100MB"] / zavtok["clean-100MB"]
    faults = bytes["faults-100MB"] / zavtok["faults-100MB"]
    printf "all-faults throughput: %.0f MB/s, %.2f of the clean %.0f MB/s (target at least 0.25): %s\n",
      faults / 1e6, faults / clean, clean / 1e6, verdict(faults / clean >= 0.25)
    printf "peak resident memory: %d KiB at most (target at most 4096 KiB): %s\n", peak,
      verdict(peak <= 4096)
    growth = zavtok["clean-1GB"] / zavtok["clean-100MB"]
    printf "1 GB against 100 MB: %.2fx the time (target at most 11x): %s\n", growth,
      verdict(growth <= 11)
  }' "$results"
