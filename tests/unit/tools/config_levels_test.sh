#!/bin/sh
# inkslab config with named levels, on whatever registry the program uses
# (Linux: the file in INKSLAB_REGISTRY; Windows under Wine: the prefix's
# registry). Arguments: the command that runs inkslab (e.g. "wine-run
# inkslab.exe"), after --wine for a program under Wine: Wine hands a
# Windows program its command line in the ANSI code page, converted from the
# Unix locale, so a Latin-1 byte cannot reach it unchanged (a UTF-8 one
# arrives as the ANSI byte). Output lines are compared without carriage
# returns.
set -u
latin1_args=1
if [ "$1" = "--wine" ]; then latin1_args=0; shift; fi
work=$(mktemp -d)
names="protocolMode lPresureTreshold bslPresureTreshold SumLen bsSumLen eSumLen"
clean() {
    for n in $names; do "$@" config unset "$n" >/dev/null 2>&1; done
}
trap 'clean "$@"; rm -rf "$work"' EXIT
failed=0
run() {  # inkslab ARGS...: exit status in $rc, output in out/err
    "$@" >"$work/out" 2>"$work/err"
    rc=$?
    tr -d '\r' <"$work/out" >"$work/out.txt"
    tr -d '\r' <"$work/err" >"$work/err.txt"
}
expect_line() {  # the line that must appear in the last output
    grep -qxF "$1" "$work/out.txt" ||
        { echo "FAIL: no line '$1' in:"; cat "$work/out.txt"; failed=1; }
}
set_ok() {  # NAME VALUE [more]: set must succeed quietly
    run "$@"
    [ $rc -eq 0 ] && [ ! -s "$work/err.txt" ] ||
        { echo "FAIL: '$*' exit $rc: $(cat "$work/err.txt")"; failed=1; }
}
clean "$@"

# Names in any letter case, UTF-8 or Latin-1; the number is what is stored.
set_ok "$@" config set lPresureTreshold GERING
set_ok "$@" config set SumLen "$(printf 'H\303\266chste')"
run "$@" config show
expect_line "nPressureThreshold 15 (Gering)"
expect_line "$(printf 'nSumLen 19 (H\303\266chste)')"
expect_line 'nPressureThreshold  from lPresureTreshold = "15"'
expect_line 'nSumLen             from SumLen = "19"'
set_ok "$@" config set SumLen 4
if [ $latin1_args -eq 1 ]; then
    set_ok "$@" config set SumLen "$(printf 'h\366chste')"
else
    set_ok "$@" config set SumLen "$(printf 'h\303\266chste')"
fi
set_ok "$@" config set lPresureTreshold hoch
run "$@" config show
expect_line 'nSumLen             from SumLen = "19"'
expect_line "nPressureThreshold 1 (Hoch)"

# "Hoch" names a level of each family, each its own value.
set_ok "$@" config set protocolMode 1
set_ok "$@" config set bsSumLen Hoch
set_ok "$@" config set bslPresureTreshold niedrig
run "$@" config show
expect_line "nSumLen 14 (Hoch)"
expect_line "nPressureThreshold 30 (Niedrig)"

# A number that is no level, or a word that is neither a level's name nor
# a number: nothing stored, one line on standard error saying what the
# driver would make of it.
for bad in "5|the driver would use 4" "Hochst|neither a number nor a level"; do
    run "$@" config set bsSumLen "${bad%%|*}"
    [ $rc -eq 2 ] && [ "$(wc -l <"$work/err.txt")" -eq 1 ] && grep -q "${bad#*|}" "$work/err.txt" ||
        { echo "FAIL: bsSumLen ${bad%%|*}: exit $rc: $(cat "$work/err.txt")"; failed=1; }
done
run "$@" config show
expect_line "nSumLen 14 (Hoch)"
expect_line 'nSumLen             from bsSumLen = "14"'

# As a DWORD the level's number is stored, shown in its stored form.
run "$@" config set eSumLen Mild --type dword
[ $rc -eq 0 ] || { echo "FAIL: dword level: exit $rc"; failed=1; }
set_ok "$@" config set protocolMode 2
run "$@" config show
expect_line 'nSumLen             from eSumLen = dword:00000008'

# A mode that reads no family (stored only with --force): plain numbers,
# no names.
run "$@" config set protocolMode 5 --force
[ $rc -eq 0 ] && grep -q "warning: protocol mode 5" "$work/err.txt" ||
    { echo "FAIL: protocolMode 5 --force: exit $rc: $(cat "$work/err.txt")"; failed=1; }
run "$@" config show
expect_line "nPressureThreshold 0"
expect_line "nSumLen 0"

[ $failed -eq 0 ] && echo ok
exit $failed
