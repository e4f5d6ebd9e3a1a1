#!/bin/sh
# padsim at its limits: stop signals whatever it is doing (a write blocked on
# a full pty, the wait for the wait file, the hold), its --symlink removed on
# each, a folder as --csv, outputs that cannot be written, and --repeat in
# bounded memory.
set -u
padsim="$1"
tmp=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL $pid 2>/dev/null; rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Starts padsim on a pty with a link, waits for the link and a little more.
start() {  # extra options...
    rm -f "$tmp/com"
    "$padsim" --symlink "$tmp/com" "$@" >/dev/null 2>"$tmp/err" &
    pid=$!
    i=0
    while [ ! -L "$tmp/com" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
    sleep 0.5
}
# Sends the signal; padsim must end, its link removed. No bound on how long
# it takes (a busy machine may take its time); one that never ends is
# caught by the test's time-out, after the line that says where.
stop() {  # signal, what it was doing
    kill -"$1" $pid
    i=0
    while kill -0 $pid 2>/dev/null && [ $i -lt 40 ]; do sleep 0.05; i=$((i + 1)); done
    kill -0 $pid 2>/dev/null && echo "SIG$1 $2: still running after 2 s; waiting for it to end"
    wait $pid 2>/dev/null
    pid=
    [ -e "$tmp/com" ] || [ -L "$tmp/com" ] && fail "SIG$1 $2: the link was left behind"
}
# Nobody reads the pty: the stream fills it within a second and the write blocks.
start --rate 100000 --repeat 2000
stop TERM "during a blocked write"
start --rate 100000 --repeat 2000
stop INT "during a blocked write"
start --wait-file "$tmp/never"
stop TERM "waiting for the wait file"
start --shape line --hold 600000
stop HUP "in the hold"

mkdir "$tmp/folder"
"$padsim" --csv "$tmp/folder" --out "$tmp/x.bin" 2>"$tmp/err"
[ $? -eq 2 ] && [ -s "$tmp/err" ] || fail "--csv FOLDER: exit $?"
: >"$tmp/empty.csv"
"$padsim" --csv "$tmp/empty.csv" --out "$tmp/x.bin" 2>/dev/null
[ $? -eq 2 ] || fail "--csv with no samples"

# Outputs that cannot be written: exit 1 with the reason.
for opt in "--out /dev/full" "--emit /dev/full --out $tmp/x.bin"; do
    # shellcheck disable=SC2086
    "$padsim" --shape line $opt 2>"$tmp/err"
    rc=$?
    [ $rc -eq 1 ] && grep -q 'No space left' "$tmp/err" || fail "$opt: exit $rc: $(cat "$tmp/err")"
done

# A file reached through a link is replaced where the link leads.
echo previous >"$tmp/real.bin"
ln -s real.bin "$tmp/link.bin"
"$padsim" --shape line --out "$tmp/link.bin" || fail "--out through a link"
[ -L "$tmp/link.bin" ] && [ "$(cat "$tmp/real.bin")" != previous ] || fail "the link was replaced"

# --repeat streams: what a run of 100,000 rounds holds does not grow with
# what it has sent. Its peak is taken once 20 MB (some 2,000 rounds) have
# gone out and padsim waits on the full pipe: the same point of the run on
# any machine, however fast. Not under a sanitizer, whose quarantine keeps
# freed memory, so that its peak says nothing of the program's.
if [ -n "${INKSLAB_SANITIZE:-}" ]; then
    echo "--repeat memory: not measured under the $INKSLAB_SANITIZE sanitizer"
else
    mkfifo "$tmp/stream"
    "$padsim" --repeat 100000 --out "$tmp/stream" 2>/dev/null &
    pid=$!
    exec 3<"$tmp/stream"
    head -c 20000000 <&3 >/dev/null
    hwm=$(awk '/^VmHWM/ { print $2 }' /proc/$pid/status 2>/dev/null)
    kill $pid 2>/dev/null
    exec 3<&-
    wait $pid 2>/dev/null
    pid=
    [ -n "$hwm" ] && [ "$hwm" -lt 20000 ] ||
        fail "--repeat 100000: peak memory ${hwm:-?} kB once 20 MB were sent"
fi
[ $failed -eq 0 ] && echo ok
exit $failed
