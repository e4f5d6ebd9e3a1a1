#!/bin/sh
# inkslab config show against hand-written registry files: the first five
# lines must be what each .expected file says. The files are copied first:
# showing the settings may create the settings key.
set -u
bin=$1
cases=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for reg in "$cases"/*.reg; do
    name=$(basename "$reg" .reg)
    cp "$reg" "$work/$name.reg"
    if ! "$bin" config --registry "$work/$name.reg" show >"$work/$name.out" 2>"$work/$name.err"; then
        echo "FAIL $name: exit status $?"; cat "$work/$name.err"; failed=1; continue
    fi
    head -n 5 "$work/$name.out" >"$work/$name.head"
    if ! cmp -s "$work/$name.head" "$cases/$name.expected"; then
        echo "FAIL $name:"; diff "$cases/$name.expected" "$work/$name.head"; failed=1
    else
        echo "ok   $name"
    fi
done
# A file that does not parse is never rewritten by show.
for name in malformed-middle no-header utf16-from-regedit; do
    cmp -s "$cases/$name.reg" "$work/$name.reg" || { echo "FAIL $name was rewritten"; failed=1; }
done
# Bad usage: one line on standard error, exit status 2.
"$bin" config --registry "$work/x.reg" frobnicate 2>"$work/usage.err"
[ $? -eq 2 ] && [ "$(wc -l <"$work/usage.err")" -eq 1 ] || { echo "FAIL usage error"; failed=1; }
"$bin" config --registry "$work/x.reg" set-key 0123 2>/dev/null
[ $? -eq 2 ] || { echo "FAIL short key accepted"; failed=1; }
exit $failed
