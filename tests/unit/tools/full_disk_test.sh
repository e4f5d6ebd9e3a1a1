#!/bin/sh
# Outputs on a full disk: inkslab capture --svg, padsim --out and --emit
# fail with the reason and leave the file that was there as it was, with no
# temporary file beside it; once there is room they replace it. The disk is
# a small tmpfs in a mount namespace of the test's own (it goes with the
# namespace); where none can be made the test is skipped.
set -u
inkslab=$1
padsim=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/disk"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\r\n' \
    >"$tmp/registry.reg"
unshare -m sh -s "$inkslab" "$padsim" "$tmp" <<'INNER'
inkslab=$1 padsim=$2 tmp=$3 disk=$3/disk
mount -t tmpfs -o size=256k tmpfs "$disk" 2>/dev/null || exit 77
failed=0
fail() { echo "FAIL: $*"; failed=1; }
for f in sig.svg stream.bin emit.csv; do echo previous >"$disk/$f"; done
cat /dev/zero >"$disk/filler" 2>/dev/null
capture() {
    INKSLAB_REGISTRY=$tmp/registry.reg INKSLAB_COM1=/nonexistent/tty "$inkslab" capture \
        --simulate --quiet --shape line --svg "$disk/sig.svg" --csv "$tmp/sig.csv" >/dev/null
}
capture 2>"$tmp/err"; rc=$?
[ $rc -eq 1 ] && grep -q 'No space left' "$tmp/err" || fail "capture --svg: exit $rc: $(cat "$tmp/err")"
"$padsim" --shape line --out "$disk/stream.bin" 2>"$tmp/err"; rc=$?
[ $rc -eq 1 ] && grep -q 'No space left' "$tmp/err" || fail "padsim --out: exit $rc: $(cat "$tmp/err")"
"$padsim" --shape line --emit "$disk/emit.csv" --out "$tmp/x.bin" 2>"$tmp/err"; rc=$?
[ $rc -eq 1 ] && grep -q 'No space left' "$tmp/err" || fail "padsim --emit: exit $rc: $(cat "$tmp/err")"
for f in sig.svg stream.bin emit.csv; do
    [ "$(cat "$disk/$f")" = previous ] || fail "$f was changed on the full disk"
done
left=$(ls "$disk" | grep -v -x -e sig.svg -e stream.bin -e emit.csv -e filler)
[ -z "$left" ] || fail "left on the disk: $left"
rm "$disk/filler"
capture || fail "capture with room"
"$padsim" --shape line --out "$disk/stream.bin" --emit "$disk/emit.csv" || fail "padsim with room"
grep -q '<svg' "$disk/sig.svg" || fail "sig.svg not replaced"
head -n 1 "$disk/emit.csv" | grep -q '^index,' || fail "emit.csv not replaced"
[ "$(cat "$disk/stream.bin")" != previous ] || fail "stream.bin not replaced"
[ $failed -eq 0 ] && echo ok
exit $failed
INNER
rc=$?
[ $rc -eq 77 ] && echo "skipped: no tmpfs could be mounted here"
exit $rc
