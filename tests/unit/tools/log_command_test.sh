#!/bin/sh
# inkslab log: the file TraceFile (or INKSLAB_TRACE) names, printed whole;
# --follow prints what is appended, across the change to a new file; no log
# set, or no file yet, is a clear failure.
set -u
bin=$1
work=$(mktemp -d)
follower=
trap '[ -n "$follower" ] && kill "$follower" 2>/dev/null; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }
export INKSLAB_REGISTRY="$work/registry.reg"
unset INKSLAB_TRACE

"$bin" log >"$work/out" 2>"$work/err"
[ $? -eq 1 ] && grep -q "the diagnostic log is off" "$work/err" || fail "no TraceFile: $(cat "$work/err")"
"$bin" config set TraceFile "$work/driver.log" || fail "config set TraceFile"
"$bin" config show | grep -qxF "diagnostic log: $work/driver.log (inkslab log prints it)" ||
    fail "config show does not name the log"
"$bin" log >"$work/out" 2>"$work/err"
[ $? -eq 1 ] && grep -q "there is no log $work/driver.log yet" "$work/err" || fail "no file: $(cat "$work/err")"

printf 'line 1\nline 2\n' >"$work/driver.log"
"$bin" log >"$work/out" 2>"$work/err" || fail "log: $(cat "$work/err")"
printf 'line 1\nline 2\n' | cmp -s - "$work/out" || fail "log printed: $(cat "$work/out")"
# The environment wins over the setting.
printf 'other\n' >"$work/other.log"
INKSLAB_TRACE="$work/other.log" "$bin" log >"$work/out" 2>&1
[ "$(cat "$work/out")" = other ] || fail "INKSLAB_TRACE: $(cat "$work/out")"

# --follow: appended lines, then a new file begun (the old one renamed).
"$bin" log --follow >"$work/followed" 2>&1 &
follower=$!
sleep 0.5
printf 'line 3\n' >>"$work/driver.log"
sleep 0.5
printf 'line 4\n' >>"$work/driver.log"
mv "$work/driver.log" "$work/driver.log.1"
printf 'line 5 in the new file\n' >"$work/driver.log"
sleep 0.8
printf 'line 6\n' >>"$work/driver.log"
sleep 0.8
kill "$follower"
wait "$follower" 2>/dev/null
follower=
printf 'line 1\nline 2\nline 3\nline 4\nline 5 in the new file\nline 6\n' | cmp -s - "$work/followed" ||
    fail "--follow printed: $(cat "$work/followed")"

"$bin" log --frobnicate 2>"$work/err"
[ $? -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "bad usage: $(cat "$work/err")"
[ $failed -eq 0 ] && echo ok
exit $failed
