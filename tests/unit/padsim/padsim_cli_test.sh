#!/bin/sh
# padsim as a program: usage errors, file output, and the same stream read
# back through a pseudo-terminal once the wait file appears.
set -u
padsim="$1"
tmp=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$tmp"' EXIT
pid=
fail() { echo "FAIL: $*" >&2; exit 1; }

"$padsim" --help | grep -q -- '--wait-file' || fail "--help"
"$padsim" --bogus 2>"$tmp/err"; [ $? -eq 2 ] || fail "bad option exit code"
[ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "bad option: one line on stderr"
"$padsim" --mode 2 --pressure 200 --out "$tmp/x" 2>/dev/null; [ $? -eq 2 ] || fail "short pressure refused"
printf '0,0,10\n5000,0,10\n' >"$tmp/bad.csv"
"$padsim" --csv "$tmp/bad.csv" --out "$tmp/x" 2>"$tmp/err"; [ $? -eq 2 ] || fail "csv range refused"
grep -q 'outside' "$tmp/err" || fail "csv range message"
"$padsim" --fault checksum@99999 --shape line --out "$tmp/x" 2>/dev/null; [ $? -eq 2 ] || fail "fault past the end"

"$padsim" --mode 0 --key 0a1b2c3d4e --shape circle --fault checksum@5 \
    --out "$tmp/stream.bin" --emit "$tmp/expect.csv" || fail "file output"
frames=$(($(wc -l <"$tmp/expect.csv") - 1))
[ "$(wc -c <"$tmp/stream.bin")" -eq $((frames * 10)) ] || fail "10 bytes per frame"
grep -q '^5,.*,checksum,checksum$' "$tmp/expect.csv" || fail "fault in --emit"
grep -q '^6,.*,none,frame-number$' "$tmp/expect.csv" || fail "follow-on drop in --emit"

printf '0a1b2c3d4e\n' >"$tmp/key"
"$padsim" --mode 0 --key-file "$tmp/key" --shape circle --fault checksum@5 --out "$tmp/viafile.bin" ||
    fail "--key-file"
cmp -s "$tmp/viafile.bin" "$tmp/stream.bin" || fail "--key-file gives the same stream as --key"
"$padsim" --key-file "$tmp/nokey" --out "$tmp/x" 2>/dev/null; [ $? -eq 2 ] || fail "missing key file"

# Of --signature, --shape and --csv the last one given draws; of --key and
# --key-file, the last one given is the key.
"$padsim" --out "$tmp/signature.bin" || fail "the built-in signature"
"$padsim" --shape circle --signature --out "$tmp/last.bin" || fail "--signature last"
cmp -s "$tmp/last.bin" "$tmp/signature.bin" || fail "--signature given last draws the signature"
"$padsim" --shape line --out "$tmp/line.bin" || fail "--shape line"
"$padsim" --signature --csv "$tmp/bad.csv" --shape line --out "$tmp/last.bin" || fail "--shape last"
cmp -s "$tmp/last.bin" "$tmp/line.bin" || fail "--shape given last draws the shape"
"$padsim" --mode 0 --key-file "$tmp/key" --key 0000000000 --shape circle --out "$tmp/last.bin" ||
    fail "--key last"
cmp -s "$tmp/last.bin" "$tmp/viafile.bin" && fail "--key given last is the key"
"$padsim" --mode 0 --key 0000000000 --key-file "$tmp/key" --shape circle --fault checksum@5 \
    --out "$tmp/last.bin" || fail "--key-file last"
cmp -s "$tmp/last.bin" "$tmp/viafile.bin" || fail "--key-file given last is the key"

# The same stream through a pty, fast, once the wait file exists.
"$padsim" --mode 0 --key 0a1b2c3d4e --shape circle --fault checksum@5 --fast \
    --symlink "$tmp/com" --wait-file "$tmp/go" --delay 100 --hold 3000 >"$tmp/path" &
pid=$!
i=0
while [ ! -L "$tmp/com" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
[ -L "$tmp/com" ] || fail "symlink to the pty"
[ "$(readlink "$tmp/com")" = "$(head -n 1 "$tmp/path")" ] || fail "printed path = symlink target"
size=$(wc -c <"$tmp/stream.bin")
(timeout 10 head -c "$size" <"$tmp/com" >"$tmp/got") &
reader=$!
sleep 0.2
[ ! -s "$tmp/got" ] || fail "sent before the wait file"
touch "$tmp/go"
wait $reader
cmp -s "$tmp/got" "$tmp/stream.bin" || fail "pty stream differs from file stream"
kill $pid; wait $pid 2>/dev/null
[ ! -e "$tmp/com" ] || fail "symlink removed at exit"
echo ok
