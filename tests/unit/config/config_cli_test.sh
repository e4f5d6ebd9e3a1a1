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
"$bin" config --registry "$f" set lPresureTreshold 15 || failed=1
check "$f" nPortNumber 7
check "$f" nSumLen 19
check "$f" nPressureThreshold 15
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
"$bin" config --registry "$f" set PadSKey "01 02 0a 0b 0c" --type binary || failed=1
grep -q '^"PadSKey"=hex:01,02,0a,0b,0c' "$f" || { echo "FAIL binary value"; failed=1; }
err=$("$bin" config --registry "$f" set SumLen 8 --type dword 2>&1) || failed=1
grep -q '^"SumLen"=dword:00000008' "$f" || { echo "FAIL dword value"; failed=1; }
[ -n "$err" ] && { echo "FAIL a dword is noted: $err"; failed=1; }
check "$f" nSumLen 8
head -n 1 "$f" | grep -q '^Windows Registry Editor Version 5.00' || { echo "FAIL header"; failed=1; }
ls "$work" | grep -v '\.reg$' && { echo "FAIL a temporary file was left"; failed=1; }

# Port speeds: whole numbers from 1 to 2147483647, in any of the families,
# the name in any letter case; a refused one leaves the file as it was.
for good in "PortSpeed 1" "bsPortSpeed 2147483647" "ePortSpeed 12345" "portspeed 9600" \
            "PortSpeed 0x10 --type dword" "PortSpeed 2147483647 --type dword"; do
    # shellcheck disable=SC2086
    "$bin" config --registry "$f" set $good 2>/dev/null || { echo "FAIL set $good refused"; failed=1; }
done
"$bin" config --registry "$f" set PortSpeed 38400 || failed=1
cp "$f" "$work/before-bad-speeds"
for bad in "99999999999" "2147483648" "0" "-1" "1.5" "+9600" " 9600" "9600 " "fast" ""; do
    "$bin" config --registry "$f" set PortSpeed "$bad" 2>"$work/err"
    rc=$?
    [ $rc -eq 2 ] && grep -q "is no line speed for PortSpeed" "$work/err" ||
        { echo "FAIL set PortSpeed '$bad': exit $rc: $(cat "$work/err")"; failed=1; }
done
for bad in "BSPORTSPEED 0" "ePortSpeed 4294967296" "PortSpeed 0 --type dword" \
           "PortSpeed 4294967295 --type dword" "PortSpeed -1 --type dword"; do
    # shellcheck disable=SC2086
    "$bin" config --registry "$f" set $bad 2>/dev/null
    [ $? -eq 2 ] || { echo "FAIL set $bad was not refused"; failed=1; }
done
cmp -s "$f" "$work/before-bad-speeds" || { echo "FAIL a refused speed changed the file"; failed=1; }
check "$f" nPortSpeed 38400
"$bin" config --registry "$f" set PortNr COM256 2>"$work/err" || failed=1
[ -s "$work/err" ] && { echo "FAIL a note for COM256: $(cat "$work/err")"; failed=1; }
check "$f" nPortNumber 256

# What the driver would not take, or does not read: refused with the
# reason in one line, exit 2, the file as it was.
cp "$f" "$work/before-refusals"
while IFS='|' read -r args why; do
    # shellcheck disable=SC2086
    "$bin" config --registry "$f" set $args 2>"$work/err"
    rc=$?
    [ $rc -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -qF "$why" "$work/err" ||
        { echo "FAIL set $args: exit $rc: $(cat "$work/err")"; failed=1; }
done <<'REFUSED'
bsPortNumbr COM3|the driver reads no setting 'bsPortNumbr' (did you mean bsPortNumber?)
Compatibility foo|'foo' is no Compatibility: classic, standard or auto
PadService maybe|'maybe' is no PadService
protocolMode 9|protocol mode 9 is no pad's (0 to 3 are)
protocolMode two|'two' is no protocol mode
PortNr COM257|'COM257' is no port name for PortNr
PortNr 3 --type dword|PortNr is text
lPresureTreshold 20|20 is no level of lPresureTreshold
autoZoom 1|the driver does not read autoZoom
PadSKey 0102 --type binary|PadSKey is 5 bytes
REFUSED
cmp -s "$f" "$work/before-refusals" || { echo "FAIL a refused value changed the file"; failed=1; }
# A mode that no pad speaks: stored with --force, and a warning of what
# the driver does with it.
"$bin" config --registry "$f" set protocolMode 9 --force 2>"$work/err" || failed=1
grep -q "warning: protocol mode 9 is no pad's (0 to 3 are).*opens none" "$work/err" ||
    { echo "FAIL no warning with --force: $(cat "$work/err")"; failed=1; }
check "$f" nProtocolMode 9
check "$f" nPortNumber 0
"$bin" config --registry "$f" set protocolMode 0 || failed=1
# Words are stored as the driver spells them; show names every setting
# read, and where its value came from.
"$bin" config --registry "$f" set Compatibility Standard || failed=1
"$bin" config --registry "$f" set PadService OFF || failed=1
grep -q '^"Compatibility"="standard"' "$f" && grep -q '^"PadService"="off"' "$f" ||
    { echo "FAIL the words as stored: $(grep -E 'Compat|PadServ' "$f")"; failed=1; }
"$bin" config --registry "$f" show >"$work/show"
for line in 'eCompatibility standard' \
            'eCompatibility      from Compatibility = "standard"' \
            'pad service         from PadService = "off"' \
            'diagnostic log      from TraceFile (not set: off)' \
            'device key          from PadSKey = 5 bytes, the key masked' \
            'nPortSpeed          from PortSpeed = "38400"' \
            'protocol mode 0 reads the plain names'; do
    grep -qxF "$line" "$work/show" || { echo "FAIL show lacks '$line'"; failed=1; }
done
grep -q 'bsPortNumber\|ePortNumber' "$work/show" && { echo "FAIL show names another family"; failed=1; }
# A stored port name that names no port: 0, and show says so.
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n"PortNr"="COM0"\n' >"$work/bad-port.reg"
"$bin" config --registry "$work/bad-port.reg" show >"$work/show"
grep -qxF 'nPortNumber 0 (no port)' "$work/show" &&
    grep -qxF 'nPortNumber         from PortNr = "COM0" (not a port name: no port is opened)' "$work/show" ||
    { echo "FAIL show of a port name that names no port:"; cat "$work/show"; failed=1; }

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
