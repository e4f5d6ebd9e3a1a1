#!/bin/sh
# inkslab apps, config app and info --app: a program's own profile is set,
# listed, named with its reason and cleared; bad names and profiles, and a
# per-program value given to config set, are refused with exit 2 and a
# reason, and change nothing.
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
reg="$work/registry.reg"
failed=0
expect() {  # expect FILE WHAT PATTERN
    if ! grep -Eq -e "$3" "$1"; then echo "FAIL $2: no line matches '$3'"; failed=1; fi
}
run() {  # run WANTED-EXIT WHAT ARGS...: output in $work/out, errors in $work/err
    want=$1 what=$2
    shift 2
    "$bin" "$@" >"$work/out" 2>"$work/err"
    got=$?
    [ $got -eq "$want" ] || { echo "FAIL $what: exit $got, not $want"; cat "$work/err"; failed=1; }
}
printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n"Compatibility"="classic"\n' >"$reg"

run 0 "an empty list" apps --registry "$reg"
expect "$work/out" "nothing listed" "^No program has used the driver yet"

# Each refused argument: exit 2, its reason, nothing stored.
while IFS='|' read -r what args reason; do
    # shellcheck disable=SC2086 # the arguments are meant to split
    run 2 "$what" config --registry "$reg" app $args
    expect "$work/err" "$what: the reason" "$reason"
done <<'CASES'
a folder in the name|tools\paint.exe standard|is no program file name
an unknown profile|paint.exe sometimes|'sometimes' is no profile: classic, standard or auto
no profile|paint.exe|usage: app NAME
too many words|paint.exe classic standard|usage: app NAME
CASES
# A per-program value set by its path is refused too: it would be a value
# with backslashes in its name under the settings key.
run 2 "config set of a per-program value" config --registry "$reg" set \
    'Applications\paint.exe\Compatibility' standard
expect "$work/err" "config set: the reason" "holds no backslash.*inkslab config app NAME PROFILE"
if grep -q Applications "$reg"; then echo "FAIL refused calls stored something"; failed=1; fi

run 0 "set standard" config --registry "$reg" app paint.exe standard
run 0 "set auto, any case" config --registry "$reg" app cad.exe AUTO
run 0 "list" apps --registry "$reg"
expect "$work/out" "paint listed with its own" "^paint\.exe +standard +- +never"
expect "$work/out" "cad listed with its own" "^cad\.exe +auto +- +never"

run 0 "info names the override" info --registry "$reg" --app paint.exe
expect "$work/out" "any program" "a program gets the classic profile: the setting Compatibility=classic$"
expect "$work/out" "the override" "paint\.exe gets the standard profile: the override Applications.paint\.exe.Compatibility=standard"
run 0 "info under an override of auto" info --registry "$reg" --app cad.exe
expect "$work/out" "auto's rule" "cad\.exe gets the classic profile until it makes a call that only a Wintab 1\.1\+ client makes, then the standard one"
run 2 "info with a bad program name" info --registry "$reg" --app 'x\y'

run 0 "clear" config --registry "$reg" app paint.exe --clear
run 0 "clear what is not there" config --registry "$reg" app never.exe --clear
run 0 "list after the clear" apps --registry "$reg"
expect "$work/out" "paint has none of its own" "^paint\.exe +- "
run 0 "info after the clear" info --registry "$reg" --app paint.exe
expect "$work/out" "the setting again" "paint\.exe gets the classic profile: the setting Compatibility=classic$"
[ $failed -eq 0 ] && echo "ok   inkslab apps and config app"
exit $failed
