#!/bin/sh
# Runs serial_wine_probe.exe under Wine against padsim on a pty mapped to a
# COM port. padsim is the host build that the end-to-end tests make too.
# Arguments: padsim program, probe exe, COM number, missing COM number.
set -u
padsim="$1"; probe="$2"; com="$3"; missing="$4"
src=$(cd "$(dirname "$0")/../../.." && pwd)
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
[ -x "$padsim" ] || { echo "no host padsim at $padsim" >&2; exit 1; }
tmp=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -f "$WINEPREFIX/dosdevices/com$com"
    rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX/dosdevices"
rm -f "$WINEPREFIX/dosdevices/com$missing"
opts="--mode 1 --shape zigzag --fault checksum@3 --fault noise@7"
"$padsim" $opts --out "$tmp/expect.bin" || exit 1
# The driver purges the port while opening and pulses breaks: start once the
# probe says the port is open.
"$padsim" $opts --fast --symlink "$WINEPREFIX/dosdevices/com$com" --wait-file "$tmp/go" \
    --delay 100 --hold 20000 >/dev/null &
pid=$!
i=0
while [ ! -L "$WINEPREFIX/dosdevices/com$com" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
"$src/cmake/wine-run" "$probe" "$com" "Z:$tmp/go" "Z:$tmp/expect.bin" "$missing"
