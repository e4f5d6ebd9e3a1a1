#!/usr/bin/env python3
"""Checks that the driver's includes run downward through its layers.

    entry -> api, acquisition, config, decoding, service -> core -> framework, platform, wintab

A subsystem uses only the layers below it, except that acquisition uses
decoding (the worker drives the sampling step). The ground folders use only
themselves. Outside src/platform nothing includes the operating-system layers
(platform/posix, platform/win32) or the operating system's own headers; tools
reach the settings store through the seam or config.

usage: include_order.py ROOT   (the source tree; exit 1 and one line per fault)
"""
import pathlib
import re
import sys

GROUND = {"framework", "platform", "wintab"}
CORE = {"core"}
SUBSYSTEMS = {"api", "acquisition", "config", "decoding", "service"}

ALLOWED = {"entry": {"entry"} | SUBSYSTEMS | CORE | GROUND,
           "core": CORE | GROUND}
for s in SUBSYSTEMS:
    ALLOWED[s] = {s} | CORE | GROUND
ALLOWED["acquisition"] |= {"decoding"}
for g in GROUND:
    ALLOWED[g] = {g}

# The operating system's headers, which only src/platform may include.
OS_HEADERS = re.compile(
    r"(windows|winbase|winuser|winreg|mmsystem|pthread|unistd|termios|fcntl|poll|signal|dlfcn)\.h$"
    r"|^sys/|^(thread|mutex|condition_variable|shared_mutex)$")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def sources(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix in (".h", ".cpp"))


def includes(path):
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        m = INCLUDE.match(line)
        if m:
            yield number, m.group(1), m.group(2)


def main(root):
    root = pathlib.Path(root)
    faults = []
    src = root / "src"
    for path in sources(src):
        rel = path.relative_to(root)
        layer = path.relative_to(src).parts[0]
        if layer not in ALLOWED:
            faults.append(f"{rel}: folder src/{layer} has no place in the layers")
            continue
        for number, kind, name in includes(path):
            where = f"{rel}:{number}: includes {name}"
            if kind == "<":
                if layer != "platform" and OS_HEADERS.search(name):
                    faults.append(f"{where}: only src/platform uses the operating system")
                continue
            target = name.split("/")[0] if "/" in name else None
            if target is None:
                faults.append(f"{where}: a driver include names its folder")
            elif target not in ALLOWED[layer]:
                faults.append(f"{where}: src/{layer} may not use src/{target}")
            elif layer != "platform" and re.match(r"platform/(posix|win32)/", name):
                faults.append(f"{where}: only src/platform uses its operating-system layers")
    tools = root / "tools"
    if tools.is_dir():
        for path in sources(tools):
            for number, kind, name in includes(path):
                if kind == '"' and re.match(r"platform/(posix|win32)/", name):
                    faults.append(f"{path.relative_to(root)}:{number}: includes {name}: "
                                  "tools use the seam or config, not an operating-system layer")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
