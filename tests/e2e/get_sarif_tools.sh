#!/bin/sh
# Puts the SARIF 2.1.0 JSON schema and the SARIF Multitool into DIRECTORY, where the tests of the
# sarif form look for them (build/default/sarif-tools unless ZAVTOK_SARIF_TOOLS names another);
# the test runs it itself when they are not there:
#
#   tests/e2e/get_sarif_tools.sh DIRECTORY
#
# Both come from the npm registry's package @microsoft/sarif-multitool-linux (MIT licence), which
# ships the schema beside the tool, fetched with npm itself; the schema is checked against the
# digest it had when the tests were written.
set -eu
directory=$1
version=5.7.0
schema_sha256=1c49a0f2b60444c71bb14878e21e0d882198eff4c539861b133093ad89ed798c

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "@microsoft/sarif-multitool-linux@$version" >/dev/null)
tar -xzf "$work"/microsoft-sarif-multitool-linux-$version.tgz -C "$work" \
  package/sarif-2.1.0.json package/Sarif.Multitool
echo "$schema_sha256  $work/package/sarif-2.1.0.json" | sha256sum -c --quiet
mkdir -p "$directory"
# Each tool takes its place whole, the schema last, so that a fetch cut short leaves none half
# written and the tests, which look for the schema first, fetch again.
install -m 755 "$work/package/Sarif.Multitool" "$directory/.Sarif.Multitool.$$"
mv -f "$directory/.Sarif.Multitool.$$" "$directory/Sarif.Multitool"
install -m 644 "$work/package/sarif-2.1.0.json" "$directory/.sarif-2.1.0.json.$$"
mv -f "$directory/.sarif-2.1.0.json.$$" "$directory/sarif-2.1.0.json"
