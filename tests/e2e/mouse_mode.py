#!/usr/bin/env python3
"""Mouse mode and system contexts' cursors as installed: the x64 package
installed with MOUSEMODE=on in a 64-bit Wine prefix of its own, on an Xvfb
display the test starts, with padsim drawing its built-in signature on the
COM port the install was given. The pad service is started as the package
starts it at logon (the command of its Run entry); mouse_window, a window
that knows nothing of Wintab, covers the screen and records the mouse.

  install        builds the package and installs it with MOUSEMODE=on: the
                 setting and the Run entry for all users are there (the
                 tests' setup); uninstall removes it, and the Run entry goes
                 (their cleanup)
  mouse-window   the signature reaches the window as mouse strokes: five
                 button down/up pairs, the moves between them, each where the
                 driver's smoothed point lands on the screen (the pad's
                 aspect kept)
  system-cursor  a system context's strokes move the cursor where its packets
                 are (both axes) and press the button; a non-system context
                 opened on top takes the next signature and the cursor stays
  takes-stroke   an application enabling its context takes the next
                 signature from mouse mode; disabled again, mouse mode has
                 the one after

usage: mouse_mode.py SCENARIO --com N --win32 MANIFEST --win64 MANIFEST --work DIR
       mouse_mode.py --list
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "win32", "panel"))
from service_clients import (SIGNATURE_STROKES, SKIPPED, Client, Failure, Pad, Test,  # noqa: E402
                             check_signature, wait_for)
from e2e import winpath  # noqa: E402
from model import Pen  # noqa: E402
from panel_test import Display  # noqa: E402
import scenario_list  # noqa: E402

RUN_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Run"
SETTINGS_KEY = r"HKCU\Software\Corvane\inkSlab"
X_LINES, Y_LINES = 4075, 2415  # protocol mode 1's pad
SMOOTHING, THRESHOLD = 4, 5    # the family's defaults


def run_entry(t):
    """The command the package's Run entry starts at logon, or None."""
    r = t.prefix.run(["wine", "reg", "query", RUN_KEY, "/v", "inkSlab Pad", "/reg:64"],
                     check=False)
    m = re.search(r"inkSlab Pad\s+REG_SZ\s+(.*)", r.stdout)
    return m.group(1).strip() if r.returncode == 0 and m else None


class Screen:
    """Xvfb, the prefix's server on it, the service started as at logon,
    and the mouse window over the whole screen."""

    def __init__(self, t):
        self.t = t
        self.display = Display()
        t.prefix.env["DISPLAY"] = self.display.name
        # The prefix's server and desktop anew, on this display, apart from
        # the test's output.
        subprocess.run(["wineserver", "-k"], env=t.prefix.env, timeout=60)
        t.stop_services()
        for argv in (["wineserver", "-p"], ["wine", "cmd.exe", "/c", "exit"]):
            subprocess.run(["setsid"] + argv, env=t.prefix.env, timeout=120,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        entry = run_entry(t)
        if not entry:
            raise Failure("the package left no Run entry")
        # As the logon starts it: the entry's command, detached.
        subprocess.Popen(["wine"] + [entry.strip('"')], env=t.prefix.env,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)
        wait_for(lambda: "mouse mode: on" in (self.query() or ""), "the service's mouse mode", 60)
        self.windows = []
        # The virtual screen as the system gives it.
        info = t_run(t, ["wine", t.mouse_window, "--info"]).stdout
        m = re.search(r"^screen (-?\d+) (-?\d+) (\d+) (\d+)", info, re.M)
        if not m:
            raise Failure("mouse_window --info: %r" % info)
        self.rect = tuple(int(v) for v in m.groups())

    def query(self):
        r = t_run(self.t, ["wine", self.t.service, "--query"])
        return r.stdout if r.returncode == 0 else None

    def window(self, name):
        w = MouseWindow(self.t, name)
        self.windows.append(w)
        return w

    def close(self):
        for w in self.windows:
            w.stop()
        # The prefix's programs end with its server; the display goes last.
        self.t.stop_services()
        subprocess.run(["wineserver", "-k"], env=self.t.prefix.env, timeout=60)
        self.display.stop()


def t_run(t, cmd):
    """Output through files: a Wine program may leave a process behind that
    would hold a pipe open."""
    with tempfile.TemporaryFile() as out:
        r = subprocess.run(cmd, env=t.prefix.env, stdout=out, stderr=subprocess.DEVNULL,
                           stdin=subprocess.DEVNULL, timeout=60)
        out.seek(0)
        r.stdout = out.read().decode("utf-8", "replace").replace("\r", "")
    return r


class MouseWindow:
    def __init__(self, t, name):
        self.record = os.path.join(t.work, name + ".mouse")
        self.ready = os.path.join(t.work, name + ".ready")
        self.stop_file = os.path.join(t.work, name + ".stop")
        self.proc = subprocess.Popen(
            ["wine", t.mouse_window, "--record", winpath(self.record), "--ready",
             winpath(self.ready), "--stop", winpath(self.stop_file)], env=t.prefix.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(self.ready) or self.proc.poll() is not None,
                 "the mouse window", 60)
        if not os.path.exists(self.ready):
            raise Failure("the mouse window did not start")

    def stop(self):
        """Its record: [(kind, x, y)]."""
        if self.proc.poll() is None:
            open(self.stop_file, "w").close()
            self.proc.wait(timeout=60)
        out = []
        if os.path.exists(self.record):
            with open(self.record) as f:
                for line in f:
                    kind, x, y, _ = line.split()
                    out.append((kind, int(x), int(y)))
        return out


def strokes_of(record):
    """The record's button strokes: [(down, [moves], up)], positions (x, y);
    anything else (a right button, a down without its up) fails."""
    out = []
    current = None
    for kind, x, y in record:
        if kind == "DOWN" and current is None:
            current = ((x, y), [])
        elif kind == "MOVE" and current is not None:
            current[1].append((x, y))
        elif kind == "UP" and current is not None:
            out.append((current[0], current[1], (x, y)))
            current = None
        elif kind != "MOVE":
            raise Failure("the window got %s at %d,%d out of turn" % (kind, x, y))
    if current is not None:
        raise Failure("a button went down at %s and never up" % (current[0],))
    return out


def check_follows(strokes, expected, what):
    """Each stroke presses at its first expected position, moves only through
    its expected positions, and lets go at its last. The order of the moves
    is not judged: the system merges moves a window is slow to take, and
    Wine now and then hands one over after a later one."""
    if len(strokes) != len(expected):
        raise Failure("%s: %d button strokes, not %d" % (what, len(strokes), len(expected)))
    seen = 0
    for n, ((down, moves, up), want) in enumerate(zip(strokes, expected)):
        if down != want[0] or up != want[-1]:
            raise Failure("%s, stroke %d: down at %s and up at %s, not %s and %s"
                          % (what, n + 1, down, up, want[0], want[-1]))
        points = set(want)
        for m in moves:
            if m not in points:
                raise Failure("%s, stroke %d: a move to %s, which is no point of the stroke"
                              % (what, n + 1, m))
        if len(points) > 2 and not moves:
            raise Failure("%s, stroke %d: no move between down and up" % (what, n + 1))
        seen += len(set(moves))
    return seen


def fit_pad(area):
    """The pad's aspect within the area, centred (the driver's rule)."""
    x, y, w, h = area
    hw = w * Y_LINES // X_LINES
    if hw <= h:
        return x, y + (h - hw) // 2, w, hw
    ww = h * X_LINES // Y_LINES
    return x + (w - ww) // 2, y, ww, h


def on_rect(rect, px, py):
    x, y, w, h = rect
    ax = min(max(px + X_LINES // 2, 0), X_LINES - 1)
    ay = min(max(py + Y_LINES // 2, 0), Y_LINES - 1)
    return x + ax * w // X_LINES, y + ay * h // Y_LINES


def expected_mouse_strokes(t, screen):
    """Where the driver's points of padsim's signature land on the screen,
    stroke by stroke, from padsim's decoded samples through the model of the
    smoothing."""
    emit = os.path.join(t.work, "signature.expected.csv")
    subprocess.run([t.padsim, "--mode", "1", "--out", os.path.join(t.work, "signature.bin"),
                    "--emit", emit], check=True, stdout=subprocess.DEVNULL)
    samples = []
    with open(emit) as f:
        next(f)
        for line in f:
            _, x, y, p, _, _, _, status = line.strip().split(",")
            samples.append((int(x), int(y), int(p)) if status == "ok" else (0, 0, 0))
    rect = fit_pad(screen)
    strokes, current = [], []
    for event in Pen().run(samples, SMOOTHING, THRESHOLD, "h"):
        if event[0] != "point":
            continue
        current.append(on_rect(rect, event[1], event[2]))
        if event[3] == 0:
            strokes.append(current)
            current = []
    return strokes


def packet_strokes(points):
    """A client's packets (x, y, pressure) cut into strokes at pen-up."""
    strokes, current = [], []
    for x, y, p in points:
        current.append((x, y))
        if p == 0:
            strokes.append(current)
            current = []
    return strokes


def signature(t, name):
    pad = Pad(t, name)
    pad.read()
    pad.finish()


# -- the package -------------------------------------------------------------------

def install(t):
    p = t.prefix
    p.create()
    subprocess.run([os.path.join(ROOT, "packaging", "build-msi"), "--arch", "x64", "--win32",
                    t.args.win32, "--win64", t.args.win64, "--out", t.msi], check=True)
    rc = p.msiexec("/i", t.msi, ["PROTOCOLMODE=1", "PORT=COM%d" % t.com, "MOUSEMODE=on"],
                   "install.log")
    if rc != 0:
        raise Failure("the install ended with %d; see %s/install.log" % (rc, t.work))
    if p.values(SETTINGS_KEY).get("MouseMode") != "on":
        raise Failure("MOUSEMODE=on stored no MouseMode: %s" % p.values(SETTINGS_KEY))
    entry = run_entry(t) or ""
    if not entry.strip('"').lower().endswith(r"\inkslab\inkslab-pad.exe"):
        raise Failure("the Run entry starts %r" % entry)


def uninstall(t):
    if os.path.exists(t.msi):
        t.prefix.msiexec("/x", t.msi, [], "uninstall.log")
        if run_entry(t) is not None:
            raise Failure("the Run entry stayed after the uninstall")
    t.prefix.remove()


# -- the scenarios -------------------------------------------------------------------

def mouse_window(t):
    screen = Screen(t)
    try:
        said = screen.query()
        if "drives mouse input over %d,%d,%d,%d" % fit_pad(screen.rect) not in said:
            raise Failure("the service says %r" % said)
        window = screen.window("window")
        signature(t, "signature")
        strokes = strokes_of(window.stop())
    finally:
        screen.close()
    expected = expected_mouse_strokes(t, screen.rect)
    if len(expected) != SIGNATURE_STROKES:
        raise Failure("the model makes %d strokes of the signature" % len(expected))
    seen = check_follows(strokes, expected, "the window")
    print("%d button strokes; moves to %d of the signature's %d places, none elsewhere"
          % (len(strokes), seen, sum(len(set(s)) for s in expected)))


def system_cursor(t):
    screen = Screen(t)
    try:
        window = screen.window("window")
        # Options may come among the steps: the system context.
        system = Client(t, "system64", "64", ["--system", "open:1", "ready:open", "wait:top",
                                               "quiet:1000", "wait:done", "quiet:1000", "close"])
        system.await_file("open")
        # The service reads the pad for mouse mode already: the signature
        # waits until it holds the system context, or mouse mode takes it.
        t.await_contexts(1, "the service to hold the system context")
        signature(t, "signature1")
        system.touch("top")
        top = Client(t, "top32", "32", ["open:1", "ready:open", "wait:done", "quiet:1000",
                                        "close"])
        top.await_file("open")
        t.await_contexts(2, "the service to hold both contexts")
        first = strokes_of(window.stop())
        second_window = screen.window("window2")
        signature(t, "signature2")
        for c in (system, top):
            c.touch("done")
            c.finish()
        second = strokes_of(second_window.stop())
    finally:
        screen.close()
    packets = system.points()
    check_signature(packets, "the system context")
    check_follows(first, packet_strokes(packets), "the cursor against the packets")
    check_signature(top.points(), "the context on top")
    if second:
        raise Failure("the cursor moved for the context on top: %d button strokes" % len(second))


def takes_stroke(t):
    screen = Screen(t)
    try:
        client = Client(t, "client64", "64", ["open:0", "ready:open", "wait:enable", "enable:1",
                                              "ready:enabled", "wait:disable", "enable:0",
                                              "ready:disabled", "wait:done", "close"])
        client.await_file("open")
        window = screen.window("before")
        signature(t, "signature1")
        before = strokes_of(window.stop())
        client.touch("enable")
        client.await_file("enabled")
        window = screen.window("enabled")
        signature(t, "signature2")
        during = strokes_of(window.stop())
        client.touch("disable")
        client.await_file("disabled")
        window = screen.window("after")
        signature(t, "signature3")
        after = strokes_of(window.stop())
        client.touch("done")
        client.finish()
    finally:
        screen.close()
    for got, what in ((before, "with the context disabled"), (after, "disabled again")):
        if len(got) != SIGNATURE_STROKES:
            raise Failure("mouse mode %s: %d button strokes, not %d"
                          % (what, len(got), SIGNATURE_STROKES))
    if during:
        raise Failure("mouse mode drove the mouse while the context was enabled: %d strokes"
                      % len(during))
    check_signature(client.points(), "the enabled context")


SCENARIOS = {"mouse-window": mouse_window, "system-cursor": system_cursor,
             "takes-stroke": takes_stroke}
FIXTURE = {"install": install, "uninstall": uninstall}


def main():
    if scenario_list.answer_list((name, False, {}) for name in SCENARIOS):
        return 0
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("scenario", choices=sorted(list(SCENARIOS) + list(FIXTURE)))
    parser.add_argument("--com", type=int, required=True, choices=range(1, 257))
    parser.add_argument("--win32", required=True)
    parser.add_argument("--win64", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    if not os.path.exists(args.win32):
        print("mouse_mode %s: skipped: the package needs the win32 tree (%s); build the "
              "win32 preset" % (args.scenario, args.win32))
        return 0 if args.scenario in FIXTURE else SKIPPED
    t = None
    try:
        t = Test(args)
        t.args = args
        t.msi = os.path.join(os.path.dirname(t.work), "inkslab-mouse-x64.msi")
        t.service = r"C:\Program Files\inkSlab\inkslab-pad.exe"
        # Built beside the test client.
        t.mouse_window = os.path.join(os.path.dirname(t.win64["client"]), "mouse_window.exe")
        if args.scenario in FIXTURE:
            FIXTURE[args.scenario](t)
        else:
            SCENARIOS[args.scenario](t)
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired, OSError) as e:
        print("mouse_mode %s: FAILED: %s" % (args.scenario, e), file=sys.stderr)
        return 1
    finally:
        if t is not None:
            t.cleanup()
    print("mouse_mode %s: passed" % args.scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
