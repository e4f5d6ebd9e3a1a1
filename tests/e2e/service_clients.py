#!/usr/bin/env python3
"""The pad service as installed: the x64 package installed in a 64-bit Wine
prefix of its own, and e2e_client programs, 32- and 64-bit, each loading the
installed wintab32.dll from its system folder, while padsim draws its
built-in signature on the COM port the install was given. The service the
clients use is the installed inkslab-pad.exe, which the first of them starts.

  install         builds the package from both Windows trees and installs it
                  (the tests' setup); uninstall removes it (their cleanup)
  routing         two clients at once: the top one gets every point of the
                  signature, the other none; after WTOverlap the next
                  signature goes, whole, to the other: each point once
  service-killed  the service killed in the middle of a stroke: the stroke
                  ends there, a client starts the service again, and the next
                  signature comes whole
  client-killed   a client killed with its context open: the service forgets
                  it, the other client gets the next signature whole
  loop            eight clients connecting and closing in a loop for a minute
                  (INKSLAB_LOOP_SECONDS): the service's descriptors, threads
                  and memory do not grow
  a-only          two programs that call only A entry points (32- and 64-bit,
                  classic contexts under auto) and one that calls W ones, with
                  no setting: the service serves all three; each signature
                  goes whole to the context on top (the newest, then each
                  A-only one enabled anew), every point once, and each
                  program keeps its own profile's messages

The package needs the 32-bit tree too (its DLL and the custom actions): with
no win32 tree built the tests are skipped (exit code 77).

usage: service_clients.py SCENARIO --com N --win32 MANIFEST --win64 MANIFEST --work DIR
       service_clients.py --list
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import termios
import time
import types

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(ROOT, "packaging"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
sys.path.insert(0, HERE)
from msitool import SERVICE, Failure, Prefix, read_manifest, wait_for  # noqa: E402
import scenario_list  # noqa: E402
from e2e import windows_process, winpath  # noqa: E402

SKIPPED = 77
SIGNATURE_POINTS = 980  # packets the driver makes of padsim's signature, pen-up points included
SIGNATURE_STROKES = 5
# The service's wait for the pad's line before it reads (mode 1 sends breaks),
# with a margin: padsim starts the signature this long after its go.
PAD_DELAY_MS = 1500


class Pad:
    """padsim on a new pseudo-terminal behind the COM port: the signature,
    PAD_DELAY_MS after go(), then a second with the pen up, then it ends."""

    def __init__(self, t, name):
        self.go_file = os.path.join(t.work, name + ".go")
        self.log = os.path.join(t.work, name + ".padsim.log")
        with open(self.log, "w") as out:
            self.proc = subprocess.Popen(
                [t.padsim, "--mode", "1", "--symlink", t.link, "--wait-file", self.go_file,
                 "--delay", str(PAD_DELAY_MS), "--hold", "1000"], stdout=out,
                stderr=subprocess.STDOUT)
        t.pads.append(self)
        wait_for(lambda: self.slave() and os.path.islink(t.link) and
                 os.readlink(t.link) == self.slave(), "padsim's pseudo-terminal")

    def slave(self):
        with open(self.log) as f:
            first = f.readline()
        return first.strip() if first.endswith("\n") else None

    def read(self):
        """Waits until the service has set the line up (a new pty is at
        another speed), then lets padsim draw."""
        def set_up():
            fd = os.open(self.slave(), os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
            try:
                return termios.tcgetattr(fd)[5] == termios.B115200
            finally:
                os.close(fd)
        wait_for(set_up, "the service to open the port", 30)
        open(self.go_file, "w").close()

    def finish(self):
        """The signature drawn and delivered."""
        if self.proc.wait(timeout=90) != 0:
            raise Failure("padsim failed; see " + self.log)
        time.sleep(1)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class Client:
    """An e2e_client of the installed driver running STEPS; its record holds
    every packet it fetched. STANDARD: a Wintab 1.4 program (a W call
    first, CXO_MESSAGES); else one that calls only A entry points."""

    def __init__(self, t, name, bits, steps, standard=True):
        self.t = t
        self.name = name
        self.record = os.path.join(t.work, name + ".record")
        self.sync = os.path.join(t.work, name + ".sync")
        os.makedirs(self.sync, exist_ok=True)
        self.log = open(os.path.join(t.work, name + ".log"), "w")
        self.proc = subprocess.Popen(
            ["wine", t.clients[bits], "--record", winpath(self.record), "--sync",
             winpath(self.sync), "--out", "10000x8000", "--installed"] +
            (["--standard"] if standard else []) + steps,
            env=t.prefix.env, stdout=self.log, stderr=subprocess.STDOUT)
        t.running.append(self)

    def await_file(self, name):
        path = os.path.join(self.sync, name)
        wait_for(lambda: os.path.exists(path) or self.proc.poll() is not None,
                 "%s's %s" % (self.name, name), 60)
        if not os.path.exists(path):
            raise Failure("%s ended (%s) before %s; see %s.log"
                          % (self.name, self.proc.returncode, name, self.name))

    def touch(self, name):
        open(os.path.join(self.sync, name), "w").close()

    def finish(self, wine_faults=None):
        """Waits for the end. WINE_FAULTS, a list, takes the client instead of
        a failure when Wine, several programs starting and ending at once,
        failed it: it ended by SIGKILL after its whole record (about one in
        300 programs that open and close a context, with the service or
        without it), or `wine` could not start it."""
        rc = self.proc.wait(timeout=90)
        if rc != 0 and wine_faults is not None:
            with open(self.log.name) as f:
                not_started = "could not be started" in f.read()
            if ((rc == -signal.SIGKILL and self.lines()[-1:] == ["END"]) or
                    (not_started and not self.lines())):
                wine_faults.append("%s (%d)" % (self.name, rc))
                rc = 0
        if rc != 0:
            raise Failure("%s failed (%d); see %s.log" % (self.name, self.proc.returncode,
                                                          self.name))
        self.log.close()

    def lines(self):
        """The record as the client last saved it (none before its first
        save)."""
        if not os.path.exists(self.record):
            return []
        with open(self.record) as f:
            return [line.rstrip("\n") for line in f]

    def packet_wparams(self):
        """The wParam of each WT_PACKET the client got."""
        return [int(line.split()[2]) for line in self.lines() if line.startswith("MSG PACKET ")]

    def points(self, after=None):
        """(x, y, pressure) of each packet fetched, from the line AFTER on."""
        lines = self.lines()
        if after is not None:
            lines = lines[lines.index(after) + 1:]
        out = []
        for line in lines:
            f = line.split()
            if f[0] == "PKT":
                out.append((int(f[8]), int(f[9]), int(f[11])))
        return out

    def windows_process(self):
        """The Unix process that runs this client's program."""
        return windows_process(types.SimpleNamespace(record=self.record, client=self.proc))


class Test:
    def __init__(self, args):
        self.work = os.path.abspath(args.work)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        if not os.environ.get("WINEPREFIX"):
            raise Failure("WINEPREFIX is not set")
        self.prefix = Prefix(self.work, "win64", os.environ["WINEPREFIX"])
        self.prefix.logs = self.work
        self.link = os.path.join(self.prefix.dir, "dosdevices", "com%d" % args.com)
        self.com = args.com
        self.win32, self.win64 = read_manifest(args.win32), read_manifest(args.win64)
        self.padsim = self.win64["padsim"]
        self.msi = os.path.join(os.path.dirname(self.work), "inkslab-x64.msi")
        self.pads = []
        self.running = []
        # Each client in a folder of its own: no wintab32.dll beside it.
        self.clients = {}
        for bits, manifest in (("32", self.win32), ("64", self.win64)):
            folder = os.path.join(self.work, "bin" + bits)
            os.makedirs(folder)
            self.clients[bits] = os.path.join(folder, "e2e_client.exe")
            shutil.copyfile(manifest["client"], self.clients[bits])

    def query(self):
        """What the running service says: {"clients", "contexts"}, or None."""
        r = self.prefix.run(["wine", SERVICE, "--query"], check=False)
        m = re.search(r"clients: (\d+), contexts: (\d+)", r.stdout)
        return {"clients": int(m.group(1)), "contexts": int(m.group(2))} if m else None

    def await_contexts(self, n, what):
        last = []

        def held():
            last[:] = [self.query()]
            return (last[0] or {}).get("contexts") == n
        try:
            wait_for(held, what, 60)
        except Failure:
            raise Failure("timed out waiting for %s: the service says %s" % (what, last[0]))

    def service_pid(self):
        """The one process that runs the installed service (a --query that
        has just answered may still be ending)."""
        try:
            wait_for(lambda: len(self.prefix.service_pids()) == 1, "one service", 60)
        except Failure:
            raise Failure("%d processes run the installed service"
                          % len(self.prefix.service_pids()))
        return self.prefix.service_pids()[0]

    def stop_services(self):
        """Services left by an earlier scenario, which would serve this one."""
        for pid in self.prefix.service_pids():
            os.kill(pid, signal.SIGKILL)
        wait_for(lambda: not self.prefix.service_pids(), "the old service to end")

    def cleanup(self):
        for p in self.pads:
            p.kill()
        for c in self.running:
            if c.proc.poll() is None:
                # The program may run apart from the `wine` that started it.
                for pid in {c.windows_process(), c.proc.pid}:
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except OSError:
                        pass
        if os.path.lexists(self.link):
            os.remove(self.link)


def check_signature(points, what):
    """POINTS are one whole signature."""
    pen_ups = sum(1 for p in points if p[2] == 0)
    if len(points) != SIGNATURE_POINTS or pen_ups != SIGNATURE_STROKES or points[-1][2] != 0:
        raise Failure("%s: %d points in %d strokes, not the signature's %d in %d"
                      % (what, len(points), pen_ups, SIGNATURE_POINTS, SIGNATURE_STROKES))


# -- the package -------------------------------------------------------------------

def install(t):
    p = t.prefix
    p.create()
    subprocess.run([os.path.join(ROOT, "packaging", "build-msi"), "--arch", "x64", "--win32",
                    t.args.win32, "--win64", t.args.win64, "--out", t.msi], check=True)
    rc = p.msiexec("/i", t.msi, ["PROTOCOLMODE=1", "PORT=COM%d" % t.com], "install.log")
    if rc != 0:
        raise Failure("the install ended with %d; see %s/install.log" % (rc, t.work))


def uninstall(t):
    if os.path.exists(t.msi):
        t.prefix.msiexec("/x", t.msi, [], "uninstall.log")
    # About a gigabyte; the logs stay in the work folders.
    t.prefix.remove()


# -- the scenarios -------------------------------------------------------------------

def two_clients(t, below_steps, top_steps):
    """A 32-bit client, then a 64-bit one (on top), contexts open."""
    below = Client(t, "below32", "32", ["open:1", "ready:open"] + below_steps)
    below.await_file("open")
    top = Client(t, "top64", "64", ["open:1", "ready:open"] + top_steps)
    top.await_file("open")
    t.await_contexts(2, "the service to hold both contexts")
    t.service_pid()
    return below, top


def routing(t):
    pad = Pad(t, "signature1")
    below, top = two_clients(t, ["wait:overlap", "overlap:1", "ready:overlapped", "wait:done",
                                 "quiet:1000", "close"], ["wait:done", "quiet:1000", "close"])
    pad.read()
    pad.finish()
    # The one beneath goes on top; the next signature is its.
    below.touch("overlap")
    below.await_file("overlapped")
    pad = Pad(t, "signature2")
    pad.read()
    pad.finish()
    for c in (below, top):
        c.touch("done")
        c.finish()
    if "CALL overlap 1 1" not in below.lines():
        raise Failure("WTOverlap failed: %s" % [x for x in below.lines() if "overlap" in x])
    first = top.points()
    second = below.points(after="CALL overlap 1 1")
    check_signature(first, "the top client, first signature")
    if below.points() != second:
        raise Failure("the client beneath got %d points of the first signature"
                      % (len(below.points()) - len(second)))
    check_signature(second, "the other client after WTOverlap")
    # The same signature through the same mapping: each point reached one
    # client, once.
    if first != second:
        raise Failure("the two signatures differ: not each point exactly once")


def service_killed(t):
    pad = Pad(t, "signature1")
    below, top = two_clients(t, ["wait:done", "quiet:1000", "close"],
                             ["wait:done", "quiet:1000", "close"])
    pad.read()
    # About a second into the signature.
    time.sleep(PAD_DELAY_MS / 1000 + 1)
    for pid in t.prefix.service_pids():
        os.kill(pid, signal.SIGKILL)
    pad.kill()  # the rest of this signature would reach the next service
    pad = Pad(t, "signature2")
    # A client starts the service again; it opens the port of the new pad.
    t.await_contexts(2, "the service to come back with both contexts")
    pad.read()
    pad.finish()
    for c in (below, top):
        c.touch("done")
        c.finish()
    got = top.points()
    cut, whole = got[:-SIGNATURE_POINTS], got[-SIGNATURE_POINTS:]
    if not cut or cut[-1][2] != 0:
        raise Failure("the stroke under way did not end when the service went (%d points, "
                      "the last %s)" % (len(cut), cut[-1:] or "none"))
    check_signature(whole, "the top client after the restart")
    if below.points():
        raise Failure("the client beneath got %d points" % len(below.points()))
    print("cut signature: %d points, ending with its pen-up; the next one whole" % len(cut))


def client_killed(t):
    pad = Pad(t, "signature1")
    stays, killed = two_clients(t, ["wait:done", "quiet:1000", "close"], ["wait:never"])
    os.kill(killed.windows_process(), signal.SIGKILL)
    killed.proc.wait(timeout=30)
    t.await_contexts(1, "the service to forget the killed client")
    if t.query()["clients"] != 1:
        raise Failure("the service still counts %d clients" % t.query()["clients"])
    pad.read()
    pad.finish()
    stays.touch("done")
    stays.finish()
    check_signature(stays.points(), "the client left")


def usage(pid):
    """(descriptors, threads, resident kB) of the service's process. Under
    Wine its handles live in the wineserver; the process keeps a descriptor
    for each pipe and file handle it uses, and a thread for each thread."""
    fds = len(os.listdir("/proc/%d/fd" % pid))
    threads = len(os.listdir("/proc/%d/task" % pid))
    with open("/proc/%d/status" % pid) as f:
        rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
    return fds, threads, rss


def loop(t):
    seconds = float(os.environ.get("INKSLAB_LOOP_SECONDS", "60"))
    # One client stays throughout, so that the service does not end
    # between two rounds (killed at the end: a wait step gives up after a
    # minute).
    stays = Client(t, "stays", "64", ["open:1", "ready:open",
                                      "pump:%d" % ((seconds + 300) * 1000), "close"])
    stays.await_file("open")
    t.await_contexts(1, "the service")
    pid = t.service_pid()
    wine_faults = []
    started = [0]

    def round_of_8(n, counted=False):
        steps = ["open:1", "ready:open", "wait:close", "close"] if counted else \
            ["open:1", "pump:100", "close"]
        clients = [Client(t, "loop%d-%d" % (n, i), ("32", "64")[i % 2], steps)
                   for i in range(8)]
        started[0] += len(clients)
        if counted:
            # The clients go through the service: all eight are its clients.
            for c in clients:
                c.await_file("open")
            t.await_contexts(9, "the service to hold the round's eight contexts")
            for c in clients:
                c.touch("close")
        for c in clients:
            c.finish(wine_faults)
            t.running.remove(c)
            if os.path.exists(c.record):
                os.unlink(c.record)

    def settled():
        # The service lets a session go at its next look, a moment after the
        # client has gone.
        t.await_contexts(1, "the service to let the round's clients go")
        return usage(pid)

    for n in range(3):
        round_of_8(n, counted=n == 0)
    base = settled()
    end = time.monotonic() + seconds
    rounds = 0
    while time.monotonic() < end:
        round_of_8(3 + rounds)
        rounds += 1
    t.await_contexts(1, "the service to let the round's clients go")
    # A session's thread and pipe go a moment after its context: the figures
    # are awaited back to the base, and only a leak keeps them above it.
    final = []

    def back_to_base():
        final[:] = usage(pid)
        return final[0] <= base[0] and final[1] <= base[1]
    try:
        wait_for(back_to_base, "the service's descriptors and threads", 60)
    except Failure:
        pass  # judged below, with the figures
    print("%d rounds of 8 clients; descriptors %d -> %d, threads %d -> %d, RSS %d -> %d kB"
          % ((rounds,) + tuple(v for pair in zip(base, final) for v in pair)))
    if wine_faults:
        print("failed by Wine: %s" % ", ".join(wine_faults))
    if len(wine_faults) * 20 > started[0]:
        raise Failure("Wine failed %d of %d clients" % (len(wine_faults), started[0]))
    if t.service_pid() != pid:
        raise Failure("the service did not serve the whole loop")
    if final[0] > base[0] or final[1] > base[1]:
        raise Failure("the service's descriptors or threads grew: %s -> %s" % (base, final))
    if final[2] > base[2] + 1024:
        raise Failure("the service's memory grew from %d to %d kB" % (base[2], final[2]))


def a_only(t):
    raise_steps = ["wait:raise", "enable:0", "enable:1", "ready:raised"]
    end_steps = ["wait:done", "quiet:1000", "close"]
    clients = []
    for name, bits, standard, middle in (("a32", "32", False, raise_steps),
                                         ("a64", "64", False, raise_steps),
                                         ("w64", "64", True, [])):
        c = Client(t, name, bits, ["open:1", "ready:open"] + middle + end_steps, standard)
        c.await_file("open")
        clients.append(c)
    a32, a64, w64 = clients
    t.await_contexts(3, "the service to hold the three contexts")
    t.service_pid()
    # The newest context is on top: w64 gets the first signature; then each
    # A-only program enables its context anew, which puts it on top.
    for raised in (None, a32, a64):
        if raised is not None:
            raised.touch("raise")
            raised.await_file("raised")
        pad = Pad(t, "signature-" + (raised.name if raised else "first"))
        pad.read()
        pad.finish()
    for c in clients:
        c.touch("done")
        c.finish()
    raise_mark = "CALL enable 1 1"
    check_signature(w64.points(), "the W program, first signature")
    for c in (a32, a64):
        if raise_mark not in c.lines():
            raise Failure("%s: WTEnable failed: %s" % (c.name, [x for x in c.lines()
                                                                if "enable" in x]))
        after = c.points(after=raise_mark)
        if c.points() != after:
            raise Failure("%s got %d points before its context was raised"
                          % (c.name, len(c.points()) - len(after)))
        check_signature(after, "%s after its enable" % c.name)
        # Its own profile's messages: this driver's WT_PACKET, wParam 1.
        if set(c.packet_wparams()) != {1}:
            raise Failure("%s: WT_PACKET wParams %s, not the classic 1"
                          % (c.name, sorted(set(c.packet_wparams()))[:5]))
    # The same signature through the same classic mapping, once to each.
    if a32.points() != a64.points():
        raise Failure("the two A-only programs' signatures differ: not each point exactly once")
    # The standard one's WT_PACKET carries each packet's serial.
    if w64.packet_wparams() != list(range(1, SIGNATURE_POINTS + 1)):
        raise Failure("the W program's WT_PACKET wParams are not its serials: %s"
                      % w64.packet_wparams()[:5])
    print("three signatures of %d points: one whole to each program" % SIGNATURE_POINTS)


SCENARIOS = {"routing": routing, "service-killed": service_killed,
             "client-killed": client_killed, "loop": loop, "a-only": a_only}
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
        print("service_clients %s: skipped: the package needs the win32 tree (%s); build the "
              "win32 preset" % (args.scenario, args.win32))
        return 0 if args.scenario in FIXTURE else SKIPPED
    t = None
    try:
        t = Test(args)
        t.args = args
        if args.scenario in FIXTURE:
            FIXTURE[args.scenario](t)
        else:
            t.stop_services()
            SCENARIOS[args.scenario](t)
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        print("service_clients %s: FAILED: %s" % (args.scenario, e), file=sys.stderr)
        return 1
    finally:
        if t is not None:
            t.cleanup()
    print("service_clients %s: passed" % args.scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
