#!/bin/sh
# In the VM, after the tool: run-printed.sh PROGRAMS TOOL_ERR runs, against camera 0, each
# program made of the lines the tool names: the Python of each remedy's lines (PROGRAMS/*.lines,
# as remedy-lines writes them) and of the lines the tool wrote (TOOL_ERR, its standard error)
# by Debian's python3, and the C++ programs built of the same lines (PROGRAMS/printed-*); the
# C++ lines the tool wrote must be those of one of them. One line each on standard output,
# "printed-lines: ..."; exit status 1 when a program did not read its 20 frames and exit 0.
programs=$1 err=$2
here=$(cd "$(dirname "$0")" && pwd)
status=0
work=$(mktemp -d)
run() {
    name=$1
    shift
    if said=$(timeout 120 "$@" 2>&1); then
        echo "printed-lines: $name: $(echo "$said" | tail -n 1), exit 0"
    else
        code=$?
        echo "printed-lines: $name: exit $code: $(echo "$said" | tail -n 2 | tr '\n' ' ')"
        status=1
    fi
}
cppOf() { grep -F '  // C++, ' "$1" || true; }
if /usr/bin/python3 "$here/printed-program.py" Python "$err" > "$work/named.py"; then
    run "the tool's Python lines" /usr/bin/python3 "$work/named.py"
    named=
    for lines in "$programs"/*.lines; do
        [ "$(cppOf "$lines")" = "$(cppOf "$err")" ] && named=$(basename "$lines" .lines)
    done
    if [ -n "$named" ]; then
        echo "printed-lines: the tool's C++ lines are those of $named"
    else
        echo "printed-lines: the tool's C++ lines are none of those built"
        status=1
    fi
else
    echo "printed-lines: the tool named no lines"
fi
for lines in "$programs"/*.lines; do
    remedy=$(basename "$lines" .lines)
    /usr/bin/python3 "$here/printed-program.py" Python "$lines" > "$work/$remedy.py"
    run "Python $remedy" /usr/bin/python3 "$work/$remedy.py"
    run "C++ $remedy" "$programs/printed-$remedy"
done
rm -rf "$work"
exit $status
