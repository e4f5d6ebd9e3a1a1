#!/bin/sh
# inkslab info in both profiles: the standard answers (three cursors, the
# pen as cursor 1, the mode's pressure range, a usable default context) and
# the classic ones, and a clear usage error for an unknown profile.
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
expect() {  # expect FILE WHAT PATTERN
    if ! grep -Eq -e "$3" "$1"; then echo "FAIL $2: no line matches '$3'"; failed=1; fi
}
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n' >"$work/mode0.reg"
printf '"protocolMode"="2"\n' | cat "$work/mode0.reg" - >"$work/mode2.reg"

"$bin" info --registry "$work/mode0.reg" --profile standard >"$work/std0" || { echo "FAIL standard run"; failed=1; }
expect "$work/std0" "profile named" "standard profile$"
expect "$work/std0" "three cursors" "IFC_NCURSORS +4 +3 "
expect "$work/std0" "device cursors" "DVC_NCSRTYPES +4 +3 "
expect "$work/std0" "long-frame pressure" "DVC_NPRESSURE +16 +\{0, 255,"
expect "$work/std0" "the pen section" "^Cursor 1, the pen"
# The pen's record: active and a stylus, in the section that follows its title.
sed -n '/^Cursor 1, the pen/,/^$/p' "$work/std0" >"$work/pen"
expect "$work/pen" "pen active" "CSR_ACTIVE +4 +1 "
expect "$work/pen" "pen type" "CSR_TYPE +4 +0x00000802 +a stylus"
expect "$work/std0" "default output rectangle" "lcOutExt X, Y, Z +4075, 2415, 0"
expect "$work/std0" "default message base" "lcMsgBase +0x7FF0"
expect "$work/std0" "WTSave's size" "IFC_CTXSAVESIZE +4 +[1-9][0-9]* +bytes WTSave writes and WTRestore reads$"

"$bin" info --registry "$work/mode2.reg" --profile standard >"$work/std2" || { echo "FAIL mode 2 run"; failed=1; }
expect "$work/std2" "short-frame pressure" "DVC_NPRESSURE +16 +\{0, 127,"

"$bin" info --registry "$work/mode0.reg" >"$work/classic" || { echo "FAIL classic run"; failed=1; }
expect "$work/classic" "classic by default" "classic profile$"
expect "$work/classic" "one classic cursor" "IFC_NCURSORS +4 +1 "
expect "$work/classic" "classic pressure" "DVC_NPRESSURE +16 +\{0, 127,"
expect "$work/classic" "classic output extents" "lcOutExt X, Y, Z +0, 0, 0"
expect "$work/classic" "classic saves nothing" "IFC_CTXSAVESIZE +0 +- +not supported$"

"$bin" info --registry "$work/mode0.reg" --profile modern >"$work/out" 2>"$work/err"
status=$?
[ $status -eq 2 ] || { echo "FAIL unknown profile: exit $status, not 2"; failed=1; }
expect "$work/err" "unknown profile named" "--profile takes classic or standard"
[ $failed -eq 0 ] && echo "ok   inkslab info, both profiles"
exit $failed
