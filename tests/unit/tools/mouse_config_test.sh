#!/bin/sh
# inkslab config set with mouse mode's two settings: what the driver would
# read as its default is refused, with the reason, and nothing is stored;
# what it reads is stored as given. Argument: the inkslab program. The
# native tool knows no monitors, so only the form of an area is checked
# here (the Wine tests check an area on no monitor).
set -u
inkslab=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export INKSLAB_REGISTRY="$work/registry.reg"
failed=0
# VALUE EXIT REASON (a part of standard error) for NAME, then what is stored.
check() {
    name=$1 value=$2 want=$3 reason=$4
    "$inkslab" config set "$name" "$value" >"$work/out" 2>"$work/err"
    rc=$?
    if [ $rc -ne "$want" ] || { [ -n "$reason" ] && ! grep -qF -- "$reason" "$work/err"; }; then
        echo "FAIL: set $name '$value': exit $rc (want $want): $(cat "$work/err")"
        failed=1
    fi
}
stored() {  # NAME TEXT: the line the registry file holds for it
    tr -d '\r' <"$INKSLAB_REGISTRY" | grep -qxF "\"$1\"=\"$2\"" ||
        { echo "FAIL: $1 is not stored as '$2':"; cat "$INKSLAB_REGISTRY"; failed=1; }
}
check MouseMode on 0 ""
check MouseMode sometimes 2 '"sometimes" is no mouse mode: on or off'
stored MouseMode on
check MouseMode 1 2 '"1" is no mouse mode'
"$inkslab" config set MouseMode 1 --type dword >/dev/null 2>"$work/err"
[ $? -ne 0 ] && grep -qF "MouseMode is text (on or off): store it as text" "$work/err" ||
    { echo "FAIL: a dword MouseMode: $(cat "$work/err")"; failed=1; }
check MouseArea 2 0 ""
stored MouseArea 2
check MouseArea "100,50,800,600" 0 ""
stored MouseArea "100,50,800,600"
check MouseArea "1,2,3" 2 '"1,2,3" is no area: give a monitor number (1 the primary) or x,y,w,h'
check MouseArea "0,0,0,10" 2 "has no size"
check MouseArea "x" 2 "is no area"
check mousearea 0 2 "monitors are numbered from 1"
stored MouseArea "100,50,800,600"
[ $failed -eq 0 ] && echo "mouse mode settings: ok"
exit $failed
