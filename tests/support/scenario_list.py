"""The scenario list that CMake reads from a Wine test script at configure
time (cmake/wine_scenarios.cmake): SCRIPT --list prints one scenario a line,
its name, then "com" if it needs a COM port of its own, then any key=value
fields that the build puts into the scenario's command."""

import sys


def answer_list(rows):
    """Prints the list and returns True when the arguments are just --list;
    ROWS: (name, needs a COM port, {field: value}) for each scenario."""
    if sys.argv[1:] != ["--list"]:
        return False
    for name, com, fields in rows:
        words = [name] + (["com"] if com else []) + ["%s=%s" % kv for kv in fields.items()]
        print(" ".join(words))
    return True
