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
# Sends the signal; padsim must be gone within 2 s, its link removed.
stop() {  # signal, what it was doing
    kill -"$1" $pid
    i=0
    while kill -0 $pid 2>/dev/null && [ $i -lt 40 ]; do sleep 0.05; i=$((i + 1)); done
    if kill -0 $pid 2>/dev/null; then
        fail "SIG$1 $2: still running"
        kill -KILL $pid
    fi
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

# --repeat streams: a run of 100,000 rounds stays small while it runs.
"$padsim" --repeat 100000 --out /dev/null 2>/dev/null &
pid=$!
sleep 1.5
hwm=$(awk '/^VmHWM/ { print $2 }' /proc/$pid/status 2>/dev/null)
kill $pid 2>/dev/null
wait $pid 2>/dev/null
pid=
[ -n "$hwm" ] && [ "$hwm" -lt 150000 ] || fail "--repeat 100000: peak memory ${hwm:-?} kB"
[ $failed -eq 0 ] && echo ok
exit $failed
