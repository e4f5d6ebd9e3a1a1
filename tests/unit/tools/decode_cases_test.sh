#!/bin/sh
# inkslab decode on recorded streams, one per protocol mode with faults in
# them: the CSV must be the recorded .csv beside each stream, byte for byte
# but for carriage returns, on Linux and (with "wine-run inkslab.exe" as the
# command) on Windows alike. Arguments: the command that runs inkslab, then
# nothing else; the streams are found beside this script.
set -u
cases=$(cd "$(dirname "$0")/decode_cases" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# A stream under Wine is named by its Z: path.
path() { if [ "${INKSLAB_WINE_PATHS:-0}" = 1 ]; then echo "Z:$1" | tr / '\\'; else echo "$1"; fi; }
while read -r name options; do
    "$@" decode $options "$(path "$cases/$name.bin")" >"$work/out" 2>"$work/err"
    rc=$?
    tr -d '\r' <"$work/out" >"$work/$name.csv"
    if [ $rc -ne 0 ] || ! cmp -s "$work/$name.csv" "$cases/$name.csv"; then
        echo "FAIL $name (exit $rc): $(cat "$work/err")"
        diff "$cases/$name.csv" "$work/$name.csv" | head -5
        failed=1
    fi
done <<'TABLE'
mode0-scrambled --key 135a2c7106
mode1-plain --mode 1
mode2-short --mode 2 --threshold Gering --window mild
mode3-key --mode 3
TABLE
# Errors: one line on standard error, exit status 2.
for bad in "--mode" "--key 12345" "--window Hochst" "$(path "$cases/none.bin")" ""; do
    # shellcheck disable=SC2086
    "$@" decode $bad >/dev/null 2>"$work/err"
    rc=$?
    [ $rc -eq 2 ] && [ "$(tr -d '\r' <"$work/err" | wc -l)" -eq 1 ] ||
        { echo "FAIL 'decode $bad': exit $rc, $(cat "$work/err")"; failed=1; }
done
[ $failed -eq 0 ] && echo ok
exit $failed
