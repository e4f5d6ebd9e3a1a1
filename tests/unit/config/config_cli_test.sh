#!/bin/sh
# inkslab config set / unset / set-key on copies of the example files, read
# back with show; every example gives the fields its comments promise.
set -u
bin=$1
examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {  # file, field, value
    got=$("$bin" config --registry "$1" show | awk -v f="$2" '$1 == f { print $2; exit }')
    [ "$got" = "$3" ] || { echo "FAIL $(basename "$1"): $2 is '$got', expected '$3'"; failed=1; }
}
cp "$examples/mode0-scrambled.reg" "$work/m0.reg"
cp "$examples/mode1-plain.reg" "$work/m1.reg"
cp "$examples/mode2-short-frames.reg" "$work/m2.reg"
cp "$examples/mode3-key-learning.reg" "$work/m3.reg"
check "$work/m0.reg" nProtocolMode 0
check "$work/m1.reg" nProtocolMode 1
check "$work/m1.reg" nSumLen 8
check "$work/m1.reg" nPortNumber 2
check "$work/m2.reg" nProtocolMode 2
check "$work/m2.reg" nPortSpeed 9600
check "$work/m2.reg" nPressureThreshold 15
check "$work/m3.reg" nProtocolMode 3
check "$work/m3.reg" nPortSpeed 115200

f=$work/m0.reg
"$bin" config --registry "$f" set PortNr COM7 || failed=1
"$bin" config --registry "$f" set sumlen 19 || failed=1   # the stored name is kept
"$bin" config --registry "$f" set lPresureTreshold 20 || failed=1
check "$f" nPortNumber 7
check "$f" nSumLen 19
check "$f" nPressureThreshold 5
grep -q '^"SumLen"="19"' "$f" || { echo "FAIL the value's stored spelling changed"; failed=1; }
grep -q '^; Pressure threshold' "$f" || { echo "FAIL a comment was lost"; failed=1; }
"$bin" config --registry "$f" unset PortSpeed || failed=1
check "$f" nPortSpeed 115200
"$bin" config --registry "$f" set PortSpeed 38400 --type sz || failed=1
check "$f" nPortSpeed 38400
"$bin" config --registry "$f" set-key 00112233ff || failed=1
key1=$(grep '^"PadSKey"=hex:' "$f")
"$bin" config --registry "$f" set-key 00112233fe || failed=1
key2=$(grep '^"PadSKey"=hex:' "$f")
echo "$key1" | grep -Eq '^"PadSKey"=hex:([0-9a-f]{2},){4}[0-9a-f]{2}.?$' ||
    { echo "FAIL PadSKey is not 5 bytes: $key1"; failed=1; }
[ "$key1" != "$key2" ] || { echo "FAIL set-key ignored its argument"; failed=1; }
"$bin" config --registry "$f" set Blob "01 02 0a" --type binary || failed=1
grep -q '^"Blob"=hex:01,02,0a' "$f" || { echo "FAIL binary value"; failed=1; }
"$bin" config --registry "$f" set Mode2 2 --type dword 2>/dev/null || failed=1
grep -q '^"Mode2"=dword:00000002' "$f" || { echo "FAIL dword value"; failed=1; }
head -n 1 "$f" | grep -q '^Windows Registry Editor Version 5.00' || { echo "FAIL header"; failed=1; }
ls "$work" | grep -v '\.reg$' && { echo "FAIL a temporary file was left"; failed=1; }

for bad in "set OnlyName" "set a b --type qword" "set a zz --type binary" \
           "set a 99999999999 --type dword" "unset" "show extra" "--registry"; do
    # shellcheck disable=SC2086
    "$bin" config --registry "$f" $bad 2>"$work/err"
    rc=$?
    [ $rc -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] ||
        { echo "FAIL '$bad': exit $rc, $(wc -l <"$work/err") lines on stderr"; failed=1; }
done
[ $failed -eq 0 ] && echo ok
exit $failed
