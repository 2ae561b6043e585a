#!/usr/bin/env bash
# The benchmark, in one command: zavtok against `wc -l` and the machine's floors on generated
# databases, clean ones of 1 MB, 100 MB and 1 GB, clean ones of 1.5 MB (a real database's size),
# 100 MB and 1 GB of the shape real databases have, and a 100 MB one whose every entry line draws
# two diagnostics, its report written to a file; the 100 MB ones again in each other form of the
# table (bench/list_forms.cpp), each against the floors of its own output.
# Prints each comparison, then each target with its verdict.
#
#   bench/run.sh [-d DIRECTORY] [RUNS]
#
# RUNS timed runs of each command per database (default 7; ten times as many on 1 MB, where a
# run takes a few milliseconds). The databases go to a fresh directory under DIRECTORY (default
# $ZAVTOK_BENCH_DIR, else /dev/shm: tmpfs, where the page cache is the file and no disk takes
# part), one at a time, and are removed at the end; the largest needs about 1.3 GB.
#
# Builds build/bench (the configuration the default preset ships, RelWithDebInfo, without the
# tests). Every database is timed in one interleaved run: each round runs zavtok, `wc -l`, the
# read() floor (a plain loop of 64 KiB read() calls over the database) and, for the all-faults
# database, the read-plus-write floor (that loop, then zavtok's report copied to a file of the
# same filesystem with 64 KiB read() and write() calls); the figures are the medians.
#
# The clean databases of the real shape of 100 MB and 1 GB are timed over three times as many
# rounds, and their ratio to `wc -l` is given round by round, its least and its most, with the
# processor time zavtok takes against that of `wc -l` (a run that reads ahead keeps two threads
# busy). On the 1 GB one, zavtok_signal_latency sends SIGTERM or SIGINT at random moments of as
# many runs and times how soon each ends with status 255.
#
# Beside the ratios, the instructions and the mispredicted branches a line: valgrind's callgrind
# counts every instruction of one zavtok run on a clean database of the real shape of about
# 15 MB, start-up included, cachegrind's branch simulation (--branch-sim=yes) the conditional and
# indirect branches it mispredicts on the same database, and each total is divided by the
# database's line count. Exact figures that machine load cannot move; skipped, with a message
# saying so, where valgrind is not installed.
#
#   bench/run.sh -i [-d DIRECTORY]   the instructions and mispredictions a line alone
set -euo pipefail
cd "$(dirname "$0")/.."

base=${ZAVTOK_BENCH_DIR:-/dev/shm}
instructions_only=false
while getopts d:i option; do
  case $option in
    d) base=$OPTARG ;;
    i) instructions_only=true ;;
    *)
      echo "usage: bench/run.sh [-i] [-d DIRECTORY] [RUNS]" >&2
      exit 2
      ;;
  esac
done
shift $((OPTIND - 1))
runs=${1:-7}
build=build/bench

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAVTOK_BUILD_TESTS=OFF \
  -DZAVTOK_BENCH=ON >/dev/null
cmake --build "$build" | grep -E 'warning|error' || true
test -x "$build/bench/zavtok_compare" && test -x "$build/bench/zavtok_forms"

data=$(mktemp -d "$base/zavtok-bench.XXXXXX")
trap 'rm -rf "$data"' EXIT

# Prints "instructions a line: N" from one run under callgrind, or why there is none.
count_instructions() {
  local dir=$data/instructions binary=$PWD/$build/zavtok
  if ! command -v valgrind >/dev/null; then
    echo "instructions a line: not counted, valgrind is not installed"
    return
  fi
  mkdir -p "$dir"
  "$build/bench/zavtok_generate" "$dir/QUARVEL.TXT" 15000000 real-shape >/dev/null
  local lines
  lines=$(wc -l <"$dir/QUARVEL.TXT")
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$dir/callgrind.out" \
    "$binary" </dev/null >"$dir/report.txt" 2>"$dir/valgrind.log")
  local total
  total=$(sed -n 's/^totals: \([0-9]*\).*/\1/p' "$dir/callgrind.out")
  awk -v total="$total" -v lines="$lines" 'BEGIN {
    printf "instructions a line: %.1f (%d instructions, %d lines of a clean %s)\n", total / lines,
      total, lines, "15 MB database of the real shape" }'
  (cd "$dir" && valgrind --tool=cachegrind --cache-sim=no --branch-sim=yes \
    --cachegrind-out-file="$dir/cachegrind.out" "$binary" </dev/null >"$dir/report.txt" \
    2>"$dir/cachegrind.log")
  local mispredicted
  mispredicted=$(sed -n 's/^==[0-9]*== Mispredicts: *\([0-9,]*\) .*/\1/p' "$dir/cachegrind.log" | tr -d ,)
  awk -v mispredicted="$mispredicted" -v lines="$lines" 'BEGIN {
    printf "mispredictions a line: %.4f (%d mispredicted branches, %d lines, cachegrind)\n",
      mispredicted / lines, mispredicted, lines }'
  rm -rf "$dir"
}

if [ "$instructions_only" = true ]; then
  count_instructions
  exit 0
fi

free_mb=$(df -Pm "$data" | awk 'NR == 2 { print $4 }')
if [ "$free_mb" -lt 1400 ]; then
  echo "bench/run.sh: $free_mb MB free under $data, 1400 MB needed" >&2
  exit 1
fi

filesystem=$(stat -f -c %T "$data")
read -r fs_type mount_point < <(df -PT "$data" | awk 'NR == 2 { print $2, $7 }')
echo "machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
  "$(uname -sr), $(wc --version | head -1)"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "data: $data, filesystem $fs_type (stat -f: $filesystem), mounted on $mount_point"
if [ "$filesystem" != tmpfs ]; then
  echo "note: the targets are stated for tmpfs; here a disk's page cache takes part"
fi
echo "runs: $runs of each command per database ($((runs * 10)) on 1 MB), interleaved, after" \
  "one warm-up run of each"
echo

results=$data/results
: >"$results"
# measure LABEL SIZE MODE [with-write-floor|-] [ZAVTOK_OPTION...]: MODE is the generator's third
# argument; the options go to zavtok, such as --format=gcc.
# ROUNDS, where it is set, is the number of rounds; LATENCY=yes also times SIGTERM's ending of as
# many runs.
measure() {
  local label=$1 size=$2 mode=$3 floor_kind=${4:-} count=$runs
  shift 4 || shift $#
  [ "$floor_kind" = - ] && floor_kind=
  local dir=$data/$label
  [ "$size" -ge 100000000 ] || count=$((runs * 10))
  count=${ROUNDS:-$count}
  mkdir -p "$dir"
  "$build/bench/zavtok_generate" "$dir/QUARVEL.TXT" "$size" "$mode" >"$dir/mix"
  "$build/bench/zavtok_compare" "$build/zavtok" "$build/bench/zavtok_floor" "$dir" "$count" \
    "$label" ${floor_kind:+"$floor_kind"} -- "$@" >"$dir/compare"
  grep -v -E '^(RESULT|SPREAD)' "$dir/compare"
  sed 's/^/  /' "$dir/mix"
  grep '^RESULT' "$dir/compare" >>"$results"
  grep '^SPREAD' "$dir/compare" >>"$data/spreads"
  if [ "${LATENCY:-}" = yes ]; then
    "$build/bench/zavtok_signal_latency" "$build/zavtok" "$dir" "$count" >"$dir/latency"
    grep -v '^LATENCY' "$dir/latency"
    sed "s/^LATENCY/LATENCY $label/" "$dir/latency" | grep '^LATENCY' >>"$data/latencies"
  fi
  # A clean database must draw no diagnostic: the summary follows the size line directly.
  if [ "$mode" != all-faults ] && [ $# -eq 0 ] &&
    [ "$(sed -n '5,6{s/\r$//;p}' "$dir/report.kept" | tr '\n' '|' | cut -c1-18)" != "|Found and checked" ]; then
    echo "bench/run.sh: $label drew diagnostics; its figures are not those of a clean run" >&2
    exit 1
  fi
  rm -rf "$dir"
}
: >"$data/spreads"
: >"$data/latencies"
measure clean-1MB 1000000 0 -
measure real-1.5MB 1500000 real-shape -
measure clean-100MB 100000000 0 -
measure clean-1GB 1000000000 0 -
ROUNDS=$((runs * 3)) measure real-100MB 100000000 real-shape -
ROUNDS=$((runs * 3)) LATENCY=yes measure real-1GB 1000000000 real-shape -
measure faults-100MB 100000000 all-faults with-write-floor
# The other forms of the table, on the same kinds of database.
forms=$("$build/bench/zavtok_forms" | tr '\n' ' ')
for form in $forms; do
  measure "real-100MB-$form" 100000000 real-shape - --format=$form
  measure "faults-100MB-$form" 100000000 all-faults with-write-floor --format=$form
done
count_instructions | tee "$data/instructions.txt"

echo
awk -v forms="$forms" \
  -v instructions="$(sed -n 's/^instructions a line: \([0-9.]*\) .*/\1/p' "$data/instructions.txt")" \
  -v mispredictions="$(sed -n 's/^mispredictions a line: \([0-9.]*\) .*/\1/p' "$data/instructions.txt")" '
  $1 == "SPREAD" { least[$2] = $4; most[$2] = $8; cpu_ratio[$2] = $10 > 0 ? $9 / $10 : 0; next }
  $1 == "LATENCY" { latency_rounds[$2] = $4; latency_median[$2] = $5; latency_most[$2] = $7; next }
  { bytes[$2] = $3; zavtok[$2] = $4; wc[$2] = $5; floor_read[$2] = $6; floor_rw[$2] = $7
    rss[$2] = $8; order[++n] = $2 }
  function verdict(ok) { return ok ? "met" : "MISSED" }
  function against_floor(label, text, limit,   ratio) {
    ratio = zavtok[label] / floor_rw[label]
    printf "%-44s %5.2fx the read+write floor (at most %.1fx): %s   [%.2fx wc -l]\n", text,
      ratio, limit, verdict(ratio <= limit), zavtok[label] / wc[label]
  }
  function against_wc(label, text, limit,   ratio) {
    ratio = zavtok[label] / wc[label]
    printf "%-44s %5.2fx wc -l (at most %.2fx): %s   [%.2fx the read() floor]\n", text, ratio,
      limit, verdict(ratio <= limit), zavtok[label] / floor_read[label]
    if (label in least) {
      printf "%-44s %5.2fx to %.2fx wc -l round by round; processor time %.2fx that of wc -l\n",
        "", least[label], most[label], cpu_ratio[label]
    }
  }
  END {
    print "targets:"
    against_wc("clean-1MB", "clean 1 MB", 1.2)
    against_wc("real-1.5MB", "clean 1.5 MB of the real shape, the real size", 1.0)
    against_wc("clean-100MB", "clean 100 MB", 2.0)
    against_wc("clean-1GB", "clean 1 GB", 2.0)
    against_wc("real-100MB", "clean 100 MB of the real shape", 1.25)
    against_wc("real-1GB", "clean 1 GB of the real shape", 1.15)
    if ("real-1GB" in latency_rounds) {
      printf "%-44s %5.2f ms at most, %.2f ms the median of %d (at most 10 ms): %s\n",
        "SIGTERM or SIGINT ends a run on 1 GB, real", latency_most["real-1GB"],
        latency_median["real-1GB"], latency_rounds["real-1GB"], verdict(latency_most["real-1GB"] <= 10)
    }
    against_floor("faults-100MB", "all faults 100 MB, report to a file", 1.2)
    form_count = split(forms, form_names, " ")
    for (f = 1; f <= form_count; ++f) {
      against_floor("faults-100MB-" form_names[f], "all faults 100 MB, " form_names[f] " form to a file", 1.5)
    }
    for (f = 1; f <= form_count; ++f) {
      form = form_names[f]
      # Each form against wc -l of its own round, so that a drift of the machine between rounds
      # falls out.
      own = zavtok["real-100MB-" form] / wc["real-100MB-" form]
      ratio = own / (zavtok["real-100MB"] / wc["real-100MB"])
      printf "%-44s %5.2fx the report form (at most 1.05x): %s\n",
        "clean 100 MB of the real shape, " form " form", ratio, verdict(ratio <= 1.05)
    }
    per_byte = (zavtok["clean-1GB"] / bytes["clean-1GB"]) / (zavtok["clean-100MB"] / bytes["clean-100MB"])
    printf "%-44s %5.2fx the time a byte of clean 100 MB (at most 1.10x): %s\n",
      "linear: a byte of clean 1 GB takes", per_byte, verdict(per_byte <= 1.10)
    if (instructions == "") {
      printf "%-44s not counted\n", "instructions a line, real shape"
    } else {
      printf "%-44s %5.1f (at most 79): %s\n", "instructions a line, real shape", instructions,
        verdict(instructions <= 79)
    }
    # Half of the 0.105 of the walk that looked for each line end in the CR bits.
    if (mispredictions == "") {
      printf "%-44s not counted\n", "mispredictions a line, real shape"
    } else {
      printf "%-44s %6.3f (at most 0.052): %s\n", "mispredictions a line, real shape",
        mispredictions, verdict(mispredictions <= 0.052)
    }
    for (i = 1; i <= n; ++i) {
      label = order[i]
      printf "%-44s %5d KiB (at most 4096 KiB): %s\n", "peak resident memory, " label, rss[label],
        verdict(rss[label] <= 4096)
    }
  }' "$data/spreads" "$data/latencies" "$results"
