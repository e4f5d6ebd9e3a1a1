#!/usr/bin/env python3
"""Replay clients under Wine against wintab32.dll with padsim drawing the
built-in signature.

Each scenario stores the driver's settings (through the client), maps
padsim's pseudo-terminal to a COM port of the prefix (the end-to-end
harness's Pad), runs one replay client and reads what it drew. A client
that should work must get through its start-up, draw the signature's five
strokes with every point inside its own rectangle, the right way up (the
underline below the name) and with pressure in (0, 1]. A client that does
not draw must run to its end. A client that should fail must stop exactly
at the stage given.

usage: replay.py SCENARIO --com N --client EXE --dll DLL --padsim PROGRAM --work DIR
       replay.py --list
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import e2e  # noqa: E402
import scenario_list  # noqa: E402 (on the path e2e sets)

SPEED = 230400
STROKES = 5  # S, mith, the dot, the bar, the underline
PRESSURE = 120  # plain long frames carry 0..127 (bit 7 stays clear on the wire)
STANDARD = {"Compatibility": "standard"}
CLASSIC = {"Compatibility": "classic"}

# scenario: the replay client that runs it (replay_CLIENT.exe, built from
# replay_CLIENT.cpp), settings beyond the port's, the client's own arguments,
# its environment, and what must happen ("ok", "origin": it draws every point
# at (0, 0), or the stage it stops at). The build runs each as the test
# replay_SCENARIO (--list), on a COM number of its own. The A-only clients run
# with no setting (auto), standard and classic: auto must give them what
# standard gives, classic exactly the classic answers.
SCENARIOS = {
    "qt5": ("qt", {}, [], {}, "ok"),
    "qt6": ("qt", {}, ["6", "-platform", "windows:nowmpointer"], {}, "ok"),
    "krita": ("krita", {}, [], {}, "ok"),
    "gtk3": ("gtk3", {}, [], {"GDK_WIN32_TABLET_INPUT_API": "wintab"}, "ok"),
    "gtk2": ("gtk2", {}, [], {}, "ok"),
    # Its queue grown right after the open: WTQueueSizeSet.
    "blender": ("blender", STANDARD, [], {}, "ok"),
    "blender_auto": ("blender", {}, [], {}, "ok"),
    "blender_classic": ("blender", CLASSIC, [], {}, "queue"),
    # Its record read back before it enables (WTGetA), the default context's
    # output extents as its valuator ranges.
    "jpen": ("jpen", STANDARD, [], {}, "ok"),
    "jpen_auto": ("jpen", {}, [], {}, "ok"),
    "jpen_classic": ("jpen", CLASSIC, [], {}, "enable"),
    # The pressure sample's relative buttons.
    "sample": ("sample", STANDARD, [], {}, "ok"),
    "sample_auto": ("sample", {}, [], {}, "ok"),
    "sample_classic": ("sample", CLASSIC, [], {}, "buttons"),
    # The WTI_DDCTXS enumeration.
    "cadtest": ("cadtest", STANDARD, [], {}, "ok"),
    "cadtest_auto": ("cadtest", {}, [], {}, "ok"),
    "cadtest_classic": ("cadtest", CLASSIC, [], {}, "context"),
    # The default system context opened as it is given.
    "scribble": ("scribble", STANDARD, [], {}, "ok"),
    "scribble_auto": ("scribble", {}, [], {}, "ok"),
    "scribble_classic": ("scribble", CLASSIC, [], {}, "origin"),
    # A zero input area after WTI_DDCTXS answered 0 (classic), or the
    # device's context (standard, and auto, for which the query is evidence).
    "easytab": ("easytab", STANDARD, [], {}, "ok"),
    "easytab_auto": ("easytab", {}, [], {}, "ok"),
    "easytab_classic": ("easytab", CLASSIC, [], {}, "ok"),
    # WTQueueSizeSet right after the open, buttons read as bits.
    "easytab_variant": ("easytab", STANDARD, ["variant"], {}, "ok"),
    "easytab_variant_auto": ("easytab", {}, ["variant"], {}, "ok"),
    "easytab_variant_classic": ("easytab", CLASSIC, ["variant"], {}, "queue"),
    "tabletcontrols": ("tabletcontrols", STANDARD, [], {}, "ready"),
    "tabletcontrols_auto": ("tabletcontrols", {}, [], {}, "ready"),
    "linked": ("linked", {}, [], {}, "ready"),
    "toggle": ("toggle", STANDARD, [], {}, "ok"),
    "overlap": ("overlap", STANDARD, [], {}, "ok"),
}
# Scenarios in which every pressing sample of the signature must arrive.
EVERY_POINT = {"toggle"}
# Scenarios whose client acts after the Nth stroke ends and makes the sync
# file "moved": the pad waits for it before the next stroke, so the strokes
# after it follow the client's act however late it takes its messages.
PAUSE_AFTER_STROKE = {"overlap": 2}
# Stages reached before the pad is ever read; "ready": a client that runs to
# its end without reading the pad (it draws nothing).
NO_STREAM = {"queue", "enable", "load", "resolve", "open", "context", "wintab", "ready"}


def signature_samples(padsim, work):
    """The built-in signature as padsim draws it, in decoded device units."""
    emit = os.path.join(work, "signature.emit.csv")
    subprocess.run([padsim, "--mode", "1", "--signature", "--pressure", str(PRESSURE),
                    "--out", os.devnull, "--emit", emit], check=True,
                   stdout=subprocess.DEVNULL)
    samples = [(0, 0, 0)] * 6
    with open(emit) as f:
        next(f)
        for line in f:
            _, x, y, p, _, _, _, status = line.strip().split(",")
            if status == "ok":
                samples.append((int(x), int(y), int(p)))
    return samples + [(0, 0, 0)] * 8


def read_result(path):
    rect, strokes, stop, done, notes = None, [[]], None, False, []
    if not os.path.exists(path):
        raise e2e.Failure("the client wrote no result; see client.log")
    with open(path) as f:
        for line in f:
            word, _, rest = line.strip().partition(" ")
            if word == "RECT":
                rect = [float(v) for v in rest.split()]
            elif word == "POINT":
                strokes[-1].append(tuple(float(v) for v in rest.split()))
            elif word == "UP":
                if strokes[-1]:
                    strokes.append([])
            elif word == "STOP":
                stop = rest
            elif word == "DONE":
                done = True
            elif word == "NOTE":
                notes.append(rest)
    return rect, [s for s in strokes if s], stop, done, notes


def check_drawing(rect, strokes):
    if rect is None:
        raise e2e.Failure("the client named no rectangle")
    x0, x1 = sorted(rect[0::2])
    y0, y1 = sorted(rect[1::2])
    if x1 - x0 < 100 or y1 - y0 < 100:
        raise e2e.Failure("the client's rectangle %s is too small to draw in" % rect)
    if len(strokes) != STROKES:
        raise e2e.Failure("%d strokes drawn, not %d" % (len(strokes), STROKES))
    points = [p for s in strokes for p in s]
    if len(points) < 100:
        raise e2e.Failure("only %d pen-down points" % len(points))
    for x, y, p in points:
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            raise e2e.Failure("point (%g, %g) outside the rectangle %s" % (x, y, rect))
        if not 0 < p <= 1:
            raise e2e.Failure("pressure %g at (%g, %g) is outside (0, 1]" % (p, x, y))
    mean = [sum(p[1] for p in s) / len(s) for s in strokes]
    # Screen orientation: the underline (drawn last) lies below every other
    # stroke, the S reaches above the rest of the name.
    if not all(m < mean[-1] for m in mean[:-1]) or not mean[0] < mean[1]:
        raise e2e.Failure("upside down: the strokes' mean heights are %s" %
                          ", ".join("%.0f" % m for m in mean))
    # Across the rectangle: the signature spans most of the pad's width.
    xs = [p[0] for p in points]
    if max(xs) - min(xs) < 0.5 * (x1 - x0):
        raise e2e.Failure("the signature spans %.0f of %.0f" % (max(xs) - min(xs), x1 - x0))


def stroke_start(samples, n):
    """The index of the first pressing sample of stroke N (from 1)."""
    starts = [i for i, s in enumerate(samples) if s[2] > 0 and (i == 0 or samples[i - 1][2] == 0)]
    return starts[n - 1]


def parse_args(scenarios, extra_options=()):
    ap = argparse.ArgumentParser()
    ap.add_argument("scenario", choices=sorted(scenarios))
    ap.add_argument("--com", type=int, required=True)
    ap.add_argument("--client", required=True)
    ap.add_argument("--dll", required=True)
    ap.add_argument("--padsim", required=True)
    ap.add_argument("--work", required=True)
    for option in extra_options:
        ap.add_argument(option, required=True)
    return ap.parse_args()


class Hooks:
    """What a variant of the replays does around a run (nothing here)."""

    def before(self, h):
        pass

    def while_drawing(self, h):
        pass

    def after(self, h):
        pass


def run(args, hooks=Hooks()):
    _, extra, arguments, env, expect = SCENARIOS[args.scenario]
    h = e2e.Harness(args)
    try:
        hooks.before(h)
        settings = {"protocolMode": "1", "bsPortNumber": "COM%d" % args.com,
                    "bsPortSpeed": str(SPEED)}
        settings.update(extra)
        stream = expect not in NO_STREAM
        samples = signature_samples(args.padsim, h.work)
        pause = None
        if args.scenario in PAUSE_AFTER_STROKE:
            pause = (stroke_start(samples, PAUSE_AFTER_STROKE[args.scenario] + 1),
                     os.path.join(h.sync, "moved"))
        pad = h.pad("signature", 1, samples, SPEED, pause=pause) if stream else None
        result = os.path.join(h.work, "result.txt")
        cmd = ["wine", args.client, "--result", e2e.winpath(result), "--sync", e2e.winpath(h.sync),
               "--install", e2e.winpath(args.dll)]
        for name, value in settings.items():
            cmd += ["--set", "%s=%s" % (name, value)]
        h.client_log = open(os.path.join(h.work, "client.log"), "w")
        h.client = subprocess.Popen(cmd + arguments, stdout=h.client_log, stderr=subprocess.STDOUT,
                                    env=dict(os.environ, **env))
        if stream:
            h.await_client("open")
            pad.stream(SPEED)
            hooks.while_drawing(h)
        h.touch("done")
        try:
            h.client.wait(e2e.WAIT_S)
        except subprocess.TimeoutExpired:
            raise e2e.Failure("the client did not end")
        rect, strokes, stop, done, notes = read_result(result)
        code = h.client.returncode
        if expect == "ready":
            if stop is not None or code != 0 or not done:
                raise e2e.Failure("the client stopped (exit code %d): %s" % (code, stop))
            print("ok   %s runs to its end" % args.scenario)
        elif expect == "origin":
            if stop is not None or code != 0 or not done:
                raise e2e.Failure("the client stopped (exit code %d): %s" % (code, stop))
            points = [p for s in strokes for p in s]
            if not points or any((x, y) != (0, 0) for x, y, _ in points):
                raise e2e.Failure("%d points, not every one at (0, 0)" % len(points))
            print("ok   %s draws every one of %d points at (0, 0)" % (args.scenario, len(points)))
        elif expect == "ok":
            if stop is not None or code != 0 or not done:
                raise e2e.Failure("the client stopped (exit code %d): %s" % (code, stop))
            check_drawing(rect, strokes)
            if args.scenario in EVERY_POINT:
                want = sum(1 for _, _, p in signature_samples(args.padsim, h.work) if p > 0)
                got = sum(len(s) for s in strokes)
                if got != want:
                    raise e2e.Failure("%d of %d points arrived" % (got, want))
                # With the pen-up point of each stroke: every packet.
                print("     every packet arrived: %d of %d" % (got + len(strokes), want + STROKES))
            print("ok   %s: %d strokes, %d points inside %s" %
                  (args.scenario, len(strokes), sum(len(s) for s in strokes), rect))
        else:
            if stop is None or code != 3:
                raise e2e.Failure("the client should stop at %s but ended with exit code %d%s" %
                                  (expect, code, ", drawing %d strokes" % len(strokes)))
            if stop.split(" ")[0] != expect:
                raise e2e.Failure("the client stopped at '%s', not at %s" % (stop, expect))
            print("ok   %s stops where it must: %s" % (args.scenario, stop))
        for n in notes:
            print("     note: " + n)
        hooks.after(h)
    except e2e.Failure as f:
        print("FAIL %s: %s" % (args.scenario, f))
        return 1
    finally:
        h.cleanup()
    return 0


def main():
    if scenario_list.answer_list((name, True, {"client": row[0]})
                                 for name, row in SCENARIOS.items()):
        return 0
    return run(parse_args(SCENARIOS))


if __name__ == "__main__":
    sys.exit(main())
