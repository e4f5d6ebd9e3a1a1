#!/usr/bin/env python3
"""Compiles the lock faults fixture as the clang build compiles src/ and
tools/ (-Wthread-safety -Werror) and checks that the compiler refuses each
fault it marks, on the line after its "fault:" comment and with its text,
and reports nothing else: the check that the lock's annotations are real.

Usage: check_lock_rules.py COMPILER SRC_DIR FIXTURE
"""
import re
import subprocess
import sys

DIAGNOSTIC = re.compile(r"^[^:]+:(\d+):\d+: error: (.*?)(?: \[[^\]]*\])?$")
MARKER = re.compile(r"//\s*fault:\s*(.*\S)")


def expected_faults(path):
    faults = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, start=1):
            m = MARKER.search(line)
            if m:
                faults[number + 1] = m.group(1)
    return faults


def reported_errors(compiler, src, fixture):
    run = subprocess.run(
        [compiler, "-std=c++20", "-fsyntax-only", "-Wthread-safety", "-Werror",
         "-I", src, fixture],
        capture_output=True, text=True, check=False)
    errors = {}
    for line in run.stderr.splitlines():
        m = DIAGNOSTIC.match(line)
        if m:
            errors.setdefault(int(m.group(1)), []).append(m.group(2))
    return run.returncode, errors, run.stderr


def main():
    compiler, src, fixture = sys.argv[1:4]
    faults = expected_faults(fixture)
    if not faults:
        print(f"{fixture}: no fault marked")
        return 1
    code, errors, stderr = reported_errors(compiler, src, fixture)
    problems = []
    for line, text in sorted(faults.items()):
        if not any(text in e for e in errors.get(line, [])):
            problems.append(f"line {line}: not refused: {text}")
    for line, texts in sorted(errors.items()):
        if line not in faults:
            problems.extend(f"line {line}: refused, but no fault: {t}" for t in texts)
    if code == 0:
        problems.append("the compiler accepted the file")
    for p in problems:
        print(p)
    if problems:
        print(stderr)
        return 1
    print(f"{len(faults)} lock faults refused, nothing else")
    return 0


if __name__ == "__main__":
    sys.exit(main())
