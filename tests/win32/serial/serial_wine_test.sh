#!/bin/sh
# Runs serial_wine_probe.exe under Wine against padsim on a pty mapped to a
# COM port. padsim is built for the host from its sources when missing (the
# cross build has no native compiler targets).
# Arguments: source dir, binary dir, probe exe, COM number, missing COM number.
set -u
src="$1"; bin="$2"; probe="$3"; com="$4"; missing="$5"
: "${WINEPREFIX:?WINEPREFIX must name the test prefix}"
padsim="$bin/padsim-host"
if [ ! -x "$padsim" ] || [ -n "$(find "$src/tools/padsim" -newer "$padsim" -name '*.cpp' -o -newer "$padsim" -name '*.h')" ]; then
    c++ -std=c++20 -O1 -I"$src/src" -I"$src/tools/padsim" "$src"/tools/padsim/*.cpp -o "$padsim" ||
        { echo "cannot build padsim for the host" >&2; exit 1; }
fi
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
