#!/usr/bin/env python3
"""The pad service program with real processes: pad_probe clients (the DLL's
own point source) and inkslab-pad playing a scripted pad.

  routing        two clients: the top context gets every point, the other none
  service-killed the service killed mid-stroke: the client sees the stroke end,
                 starts the service again and gets the next stroke
  client-killed  a client killed with its context open: the service forgets
                 it, the other client gets the next stroke
  loop           8 clients connecting and closing in a loop: the service's
                 open descriptors and memory do not grow
  pad            the service reading padsim's signature (natively, --padsim):
                 the top client gets every point of it, the other none
  tools          inkslab info and detect (natively, --padsim and --inkslab): with
                 no service they say so and detect finds the pad; with the
                 service reading it they name its process, clients, contexts
                 and the port it holds, which detect leaves alone; inkslab
                 config set tells it a new port and mouse mode at once; once
                 the last context has gone the port is closed and detect
                 finds the pad again

With --wine PREFIX the programs are Windows ones, run under Wine in that
prefix (the address a pipe); --probe32 adds a 32-bit client beside the
64-bit one where a scenario has two.

usage: service_processes.py SCENARIO --service EXE --probe EXE --work DIR
                            [--wine PREFIX [--probe32 EXE]]
"""

import argparse
import fcntl
import os
import random
import signal
import subprocess
import sys
import time


class Failure(Exception):
    pass


def wait_for(predicate, what, limit=10.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.01)
    raise Failure("timed out waiting for " + what)


def native_path(args, path):
    """A path as the programs see it (Wine's Z: drive under Wine)."""
    if not args.wine:
        return path
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def command(args, exe, rest):
    return (["wine", exe] if args.wine else [exe]) + list(rest)


def environment(args):
    env = dict(os.environ)
    if args.wine:
        env.update({"WINEPREFIX": args.wine, "WINEDEBUG": "-all"})
    return env


class Probe:
    """A pad_probe process whose lines are collected as they come."""

    def __init__(self, args, context, for_ms, extra=(), probe=None):
        self.out_path = os.path.join(args.work, "probe-%d-%d.out" % (context, time.monotonic_ns()))
        self.out = open(self.out_path, "w")
        self.proc = subprocess.Popen(
            command(args, probe or args.probe,
                    ["--address", args.address, "--context", str(context),
                     "--for-ms", str(for_ms)] + list(extra)),
            stdout=self.out, env=environment(args))

    def lines(self):
        with open(self.out_path) as f:
            return f.read().splitlines()

    def points(self):
        return [line for line in self.lines() if line.startswith("point ")]

    def wait_ready(self):
        wait_for(lambda: "ready" in self.lines(), "a probe's context")

    def finish(self):
        self.proc.wait(timeout=30)
        self.out.close()


def script(args, name, text):
    path = os.path.join(args.work, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def service_command(args, script_path, idle_ms=1500):
    """The service's command line as a client starts it."""
    return [native_path(args, args.service), "--address", args.address,
            "--script", native_path(args, script_path), "--idle-exit-ms", str(idle_ms)]


def start_service(args, script_path, idle_ms=1500):
    rest = service_command(args, script_path, idle_ms)[1:]
    return subprocess.Popen(command(args, args.service, rest), env=environment(args))


def query(args):
    r = subprocess.run(command(args, args.probe, ["--address", args.address, "--query"]),
                       capture_output=True, text=True, timeout=30, env=environment(args))
    words = r.stdout.split()
    if not words or words[0] != "info":
        return None
    return {"pid": int(words[1]), "clients": int(words[2]), "contexts": int(words[3]),
            "open": words[4] == "1"}


def stroke(points, x0=100):
    lines = ["point %d %d %d" % (x0 + i, 50 + i, 80 + i) for i in range(points)]
    return "\n".join(lines) + "\npoint 0 0 0\n"


def routing(args):
    path = script(args, "routing.txt", "wait %d\n" % (1200 * args.slow) + stroke(40) +
                  "wait 100\n" + stroke(10, 500))
    # Under Wine the first client is the 32-bit one, when there is one.
    below = Probe(args, 1, 3000 * args.slow, ["--start"] + service_command(args, path),
                  args.probe32)
    below.wait_ready()
    top = Probe(args, 2, 3000 * args.slow)
    top.wait_ready()
    below.finish()
    top.finish()
    got = top.points()
    if len(got) != 52 or below.points():
        raise Failure("top got %d points (52 expected), the other %d (0 expected)"
                      % (len(got), len(below.points())))
    if not got[0].endswith(" start") or not got[40].endswith(" end"):
        raise Failure("the strokes are not whole: %s ... %s" % (got[0], got[40]))


def service_killed(args):
    first = script(args, "first.txt", "wait 300\n" + stroke(20) + "wait 300\n" +
                   "point 7 8 60\npoint 9 10 61\nwait 60000\n")
    again = script(args, "again.txt", "wait 300\n" + stroke(15))
    # The first service is started here, so that the probe's restart plays
    # the second script.
    service = start_service(args, first, 60000)
    wait_for(lambda: query(args) is not None, "the first service")
    probe = Probe(args, 1, 6000 * args.slow, ["--start"] + service_command(args, again))
    wait_for(lambda: query(args) is not None, "the first service")
    probe.wait_ready()
    wait_for(lambda: len(probe.points()) == 23, "the first stroke and the pen down")
    service.send_signal(signal.SIGKILL)
    service.wait()
    wait_for(lambda: len(probe.points()) == 24, "the cut stroke's end")
    ended = time.monotonic()
    wait_for(lambda: len(probe.points()) == 24 + 16, "the next stroke from a new service")
    took = time.monotonic() - ended
    probe.finish()
    got = probe.points()
    if got[23] != "point 1 9 10 0 end":
        raise Failure("the stroke under way did not end where the pen was: " + got[23])
    if not got[24].endswith(" start") or not got[39].endswith(" end"):
        raise Failure("the next stroke is not whole")
    if "connected 2" not in probe.lines():
        raise Failure("the probe did not connect again")
    # The service is back within about a second on an idle machine (its
    # script waits 300 ms before the stroke): said, not bounded, as a busy
    # machine takes its time.
    print("the next stroke came %.1f s after the cut" % took)


def client_killed(args):
    path = script(args, "killed.txt", "wait %d\n" % (1500 * args.slow) + stroke(12))
    stays = Probe(args, 1, 4000 * args.slow, ["--start"] + service_command(args, path),
                  args.probe32)
    stays.wait_ready()
    killed = Probe(args, 2, 10000 * args.slow)
    killed.wait_ready()
    wait_for(lambda: (query(args) or {}).get("contexts") == 2, "both contexts")
    killed.proc.send_signal(signal.SIGKILL)
    killed.finish()
    wait_for(lambda: (query(args) or {}).get("contexts") == 1, "the service to forget the client")
    info = query(args)
    if info["clients"] != 2:  # the one left and the query
        raise Failure("the service still counts %d clients" % info["clients"])
    stays.finish()
    if len(stays.points()) != 13:
        raise Failure("the client left got %d points (13 expected)" % len(stays.points()))


def descriptors_and_memory(args, pid):
    # Under Wine a program's handles live in the wineserver: only memory
    # tells there.
    fds = 0 if args.wine else len(os.listdir("/proc/%d/fd" % pid))
    with open("/proc/%d/status" % pid) as f:
        rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
    return fds, rss


def loop(args):
    path = script(args, "loop.txt", "")
    service = start_service(args, path, 5000)
    wait_for(lambda: query(args) is not None, "the service")

    def round_of_8():
        probes = [Probe(args, 1 + i, 50) for i in range(8)]
        for p in probes:
            p.finish()
            os.unlink(p.out_path)

    def settled():
        # The service lets a session go at its next look, a moment after
        # the client has gone.
        time.sleep(0.5)
        return descriptors_and_memory(args, service.pid)

    for _ in range(3):
        round_of_8()
    base = settled()
    seconds = float(os.environ.get("INKSLAB_LOOP_SECONDS", "6"))
    end = time.monotonic() + seconds
    rounds = 0
    while time.monotonic() < end:
        round_of_8()
        rounds += 1
    final = settled()
    service.send_signal(signal.SIGKILL)
    service.wait()
    print("%d rounds of 8 clients; descriptors %d -> %d, RSS %d -> %d kB"
          % (rounds, base[0], final[0], base[1], final[1]))
    if final[0] > base[0]:
        raise Failure("the service's descriptors grew from %d to %d" % (base[0], final[0]))
    if args.check_memory and final[1] > base[1] + 1024:
        raise Failure("the service's memory grew from %d to %d kB" % (base[1], final[1]))


# The points the driver makes of padsim's built-in signature.
SIGNATURE_POINTS = 980


def padsim_on_com5(args, options):
    """padsim in protocol mode 1 on a pty that COM5 names, with settings that
    read it there; the environment the service and the tools run in."""
    registry = os.path.join(args.work, "registry.reg")
    with open(registry, "w") as f:
        f.write('Windows Registry Editor Version 5.00\n\n'
                '[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n'
                '"protocolMode"="1"\n"bsPortNumber"="COM5"\n')
    pty = os.path.join(args.work, "pty")
    os.environ.update({"INKSLAB_REGISTRY": registry, "INKSLAB_COM5": pty})
    padsim = subprocess.Popen([args.padsim, "--mode", "1", "--symlink", pty] + options,
                              stdout=subprocess.DEVNULL)
    return pty, padsim


def pad(args):
    if args.wine or not args.padsim:
        raise Failure("the pad scenario runs natively, with --padsim")
    go = os.path.join(args.work, "go")
    pty, padsim = padsim_on_com5(args, ["--wait-file", go, "--delay", "800", "--hold", "1000"])
    wait_for(lambda: os.path.islink(pty), "padsim's pty")
    command_line = [args.service, "--address", args.address, "--idle-exit-ms", "1000"]
    below = Probe(args, 1, 9000, ["--start"] + command_line)
    below.wait_ready()
    top = Probe(args, 2, 8500)
    top.wait_ready()
    with open(go, "w"):
        pass
    padsim.wait(timeout=60)
    below.finish()
    top.finish()
    got = top.points()
    starts = sum(1 for p in got if p.endswith(" start"))
    ends = sum(1 for p in got if p.endswith(" end"))
    if len(got) != SIGNATURE_POINTS or below.points() or starts != ends or starts == 0:
        raise Failure("top got %d points (%d expected) in %d starts and %d ends, the other %d"
                      % (len(got), SIGNATURE_POINTS, starts, ends, len(below.points())))


def inkslab(args, *argv):
    r = subprocess.run([args.inkslab] + list(argv), capture_output=True, text=True, timeout=60)
    return r.returncode, r.stdout, r.stderr


def port_free(path):
    """Whether no program holds the port, as the driver holds one (flock)."""
    fd = os.open(path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return True
    except OSError:
        return False
    finally:
        os.close(fd)


def service_says(args):
    r = subprocess.run([args.service, "--address", args.address, "--query"],
                       capture_output=True, text=True, timeout=30)
    return r.stdout


def settings_told(args, client):
    """inkslab config set and unset tell the running service: by the time
    they end it reads a new port, and mouse mode is on or off; the pad's own
    port again, the client gets points again."""
    for argv, want in ((["set", "bsPortNumber", "COM6"], "  port: COM6, "),
                       (["set", "MouseMode", "on"], "  mouse mode: on, drives "),
                       (["unset", "MouseMode"], "  mouse mode: off"),
                       (["set", "bsPortNumber", "COM5"], "  port: COM5, ")):
        code, out, err = inkslab(args, "config", *argv)
        said = service_says(args)
        if code != 0 or out or err or not any(l.startswith(want) for l in said.splitlines()):
            raise Failure("config %s: %d %r %r; the service says %r"
                          % (" ".join(argv), code, out, err, said))
    before = len(client.points())
    wait_for(lambda: len(client.points()) > before, "points from COM5 again")


def tools(args):
    if args.wine or not args.padsim or not args.inkslab:
        raise Failure("the tools scenario runs natively, with --padsim and --inkslab")
    os.environ["INKSLAB_PAD_ADDRESS"] = args.address
    pty, padsim = padsim_on_com5(args, ["--repeat", "40", "--hold", "0"])
    try:
        wait_for(lambda: os.path.islink(pty), "padsim's pty")
        none = "no pad service at " + args.address
        code, out, err = inkslab(args, "info")
        if code != 0 or out.splitlines()[-2:] != ["Pad service", "  " + none]:
            raise Failure("info with no service: %d %r" % (code, out[-300:] + err))
        code, out, err = inkslab(args, "detect", "--port", "COM5")
        lines = out.splitlines()
        if (code != 0 or lines[0] != none or len(lines) != 2 or
                not lines[1].startswith("COM5: protocol mode 1 (plain long frames) at 115200")):
            raise Failure("detect with no service: %d %r %r" % (code, out, err))

        # The service reads the pad for a client's enabled context.
        service = [args.service, "--address", args.address, "--idle-exit-ms", "30000",
                   "--linger-ms", "5000"]
        client = Probe(args, 1, 4000, ["--start"] + service)
        client.wait_ready()
        wait_for(lambda: any(p for p in client.points()), "the client's first point")
        pid = query(args)["pid"]
        block = ["inkslab-pad (process %d) serves %s" % (pid, args.address),
                 "  clients: 1, contexts: 1", "  port: COM5, read; pad present"]
        code, out, err = inkslab(args, "info")
        if out.splitlines()[-4:] != ["Pad service"] + ["  " + line for line in block]:
            raise Failure("info with the service: %d %r" % (code, out[-300:] + err))
        code, out, err = inkslab(args, "detect", "--port", "COM5")
        if (code != 1 or out.splitlines() != block +
                ["COM5: read by the pad service (process %d); pad present" % pid] or
                err != "inkslab detect: no pad found on the other ports "
                       "(the pad service reads COM5)\n"):
            raise Failure("detect with the service: %d %r %r" % (code, out, err))
        before = len(client.points())
        time.sleep(0.5)
        if len(client.points()) <= before:
            raise Failure("the client got no points after detect ran")
        settings_told(args, client)
        client.finish()

        # No context left: the service keeps the port a moment (5 s here),
        # then lets it go, and detect listens there again.
        wait_for(lambda: (query(args) or {}).get("open") is False, "the service to stop reading")
        status = ["inkslab-pad (process %d) serves %s" % (pid, args.address),
                  "  clients: 0, contexts: 0"]
        lingering = status + ["  port: COM5, not read (closing in a moment); pad present"]
        code, out, err = inkslab(args, "detect", "--port", "COM5")
        if (code != 1 or out.splitlines() != lingering +
                ["COM5: busy: held by the pad service (process %d), which closes it a moment "
                 "after the last context is disabled" % pid]):
            raise Failure("detect while the service lingers: %d %r %r" % (code, out, err))
        wait_for(lambda: port_free(pty), "the service to close the port", 20)
        code, out, err = inkslab(args, "detect", "--port", "COM5")
        lines = out.splitlines()
        if (code != 0 or lines[:3] != status + ["  port: COM5, not read"] or len(lines) != 4 or
                not lines[3].startswith("COM5: protocol mode 1 (plain long frames) at 115200")):
            raise Failure("detect with the port closed: %d %r %r" % (code, out, err))
    finally:
        padsim.terminate()
        padsim.wait()
        # The service waits long for its next client here: it is ended.
        info = query(args)
        if info:
            os.kill(info["pid"], signal.SIGTERM)


SCENARIOS = {"pad": pad, "tools": tools, "routing": routing, "service-killed": service_killed,
             "client-killed": client_killed, "loop": loop}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--service", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--wine")
    parser.add_argument("--probe32")
    parser.add_argument("--padsim")
    parser.add_argument("--inkslab")
    # A sanitizer's own bookkeeping grows with every allocation.
    parser.add_argument("--no-memory-check", dest="check_memory", action="store_false")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    if args.wine:
        args.address = "\\\\.\\pipe\\inkslab-test-%d-%d" % (os.getpid(), random.getrandbits(32))
        args.slow = 3  # Wine starts a program in about a second
    else:
        args.address = os.path.join(args.work, "pad.sock")
        args.slow = 1
    try:
        SCENARIOS[args.scenario](args)
    except Failure as e:
        print("FAIL %s: %s" % (args.scenario, e))
        return 1
    finally:
        # Nothing is left running: a service of this address ends by itself
        # a moment after its last client; one that was killed is gone.
        pass
    print("ok %s" % args.scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
