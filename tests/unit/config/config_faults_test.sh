#!/bin/sh
# inkslab config under faults: two writers at once, paths that are no plain
# file, a read-only file, files that do not read (the reason is given).
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

# Two writers at once, sixty rounds, each round two other values: both
# arrive every time (a writer that read the file before the other wrote
# would put the other's old value back).
f=$work/shared.reg
i=0
while [ $i -lt 60 ]; do
    "$bin" config --registry "$f" set PortSpeed $((1000 + i)) || echo "exit $? a$i" >>"$work/loop.err" &
    pa=$!
    "$bin" config --registry "$f" set bsPortSpeed $((2000 + i)) || echo "exit $? b$i" >>"$work/loop.err" &
    pb=$!
    wait $pa $pb
    grep -q "^\"PortSpeed\"=\"$((1000 + i))\"" "$f" && grep -q "^\"bsPortSpeed\"=\"$((2000 + i))\"" "$f" ||
        echo "round $i lost a value" >>"$work/loop.err"
    i=$((i + 1))
done
[ -s "$work/loop.err" ] && fail "two writers: $(head -n 3 "$work/loop.err")"
# set beside set-key, ten rounds: both survive each time.
r=0
while [ $r -lt 10 ]; do
    g=$work/round$r.reg
    "$bin" config --registry "$g" set PortNr COM4 & p1=$!
    "$bin" config --registry "$g" set-key 0123456789 & p2=$!
    wait $p1 $p2
    grep -q '^"PortNr"="COM4"' "$g" && grep -q '^"PadSKey"=hex:' "$g" || fail "round $r lost a value"
    r=$((r + 1))
done
ls "$work" | grep -v '\.reg$' | grep -v '^loop.err$' && fail "a lock or temporary file was left"

# No plain file: refused at once with the reason, exit 1, left as it was.
mkfifo "$work/fifo.reg"
for path in "$work/fifo.reg" /dev/zero "$work"; do
    timeout 10 "$bin" config --registry "$path" set PortNr COM2 2>"$work/err"
    rc=$?
    [ $rc -eq 1 ] || fail "set on $path: exit $rc"
    grep -Eq 'FIFO|character device|folder' "$work/err" || fail "set on $path: $(cat "$work/err")"
    timeout 10 "$bin" config --registry "$path" show >"$work/out" 2>&1
    rc=$?
    [ $rc -eq 0 ] && grep -Eq 'opened \(.*(FIFO|character device|folder)' "$work/out" ||
        fail "show on $path: exit $rc"
done
[ -p "$work/fifo.reg" ] || fail "the FIFO was replaced"

# A read-only file is not replaced.
ro=$work/ro.reg
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n' >"$ro"
chmod 0444 "$ro"
cp "$ro" "$work/ro.copy.reg"
"$bin" config --registry "$ro" set PortNr COM2 2>"$work/err"
rc=$?
[ $rc -eq 1 ] && grep -q 'read-only' "$work/err" || fail "read-only file: exit $rc: $(cat "$work/err")"
cmp -s "$ro" "$work/ro.copy.reg" || fail "the read-only file changed"
"$bin" config --registry "$ro" unset PortNr 2>/dev/null
[ $? -eq 1 ] || fail "unset on a read-only file"

# Files that do not read: set and show say why.
printf 'PortNr=COM3\n' >"$work/nohead.reg"
printf 'REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n"PortNr"="COM3"\n"x"=hex:zz\n' \
    >"$work/badline.reg"
printf '\376\377\000W' >"$work/be.reg"
for c in "nohead:line 1: not a registry file" "badline:line 4: hex bytes" \
         "be:unsupported encoding: UTF-16 big-endian"; do
    name=${c%%:*}
    why=${c#*:}
    "$bin" config --registry "$work/$name.reg" set PortNr COM2 2>"$work/err"
    rc=$?
    [ $rc -eq 1 ] && grep -qF "$why" "$work/err" || fail "set on $name: exit $rc: $(cat "$work/err")"
    "$bin" config --registry "$work/$name.reg" show >"$work/out"
    grep -qF "$why" "$work/out" || fail "show on $name does not say '$why'"
done
[ $failed -eq 0 ] && echo ok
exit $failed
