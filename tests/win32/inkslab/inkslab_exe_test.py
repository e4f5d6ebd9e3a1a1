#!/usr/bin/env python3
"""inkslab.exe under Wine against the registry that wintab32.dll reads.

registry: values written as regedit writes them are shown in their stored
forms; settings stored by inkslab.exe change what the DLL, loaded in the
same prefix, answers; unset, set-key and path work on the real key.
detect: inkslab.exe listens on the ports the system lists (entries added
to Wine's HKLM\HARDWARE\DEVICEMAP\SERIALCOMM), finds padsim on its COM port,
stores the settings it found in the registry, and reports the port absent
once padsim has gone.
service: inkslab info and detect say that no pad service runs, then name a
running inkslab-pad.exe (playing a script): its process, clients, contexts
and port; detect still finds padsim on its COM port.
capture: inkslab.exe captures through the DLL from padsim on a
pseudo-terminal mapped to a COM port, in plain and scrambled long frames
(the scrambled key stored by set-key), and says so when no pad answers;
with TraceFile set the DLL's diagnostic log holds the capture, and
inkslab log prints it.

usage: inkslab_exe_test.py SCENARIO --exe EXE --wine-run SCRIPT
                           [--padsim PROGRAM --com N] [--service EXE] --work DIR
       inkslab_exe_test.py --list
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import scenario_list  # noqa: E402

KEY = r"HKCU\Software\Corvane\inkSlab"


class Failure(Exception):
    pass


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Harness:
    def __init__(self, args):
        self.exe = args.exe
        self.wine_run = args.wine_run
        self.padsim = args.padsim
        self.com = args.com
        self.work = args.work
        self.service = args.service

    def wine(self, *argv, timeout=120):
        r = subprocess.run([self.wine_run] + list(argv), capture_output=True, timeout=timeout)
        return (r.returncode, r.stdout.decode("utf-8", "replace").replace("\r", ""),
                r.stderr.decode("utf-8", "replace").replace("\r", ""))

    def inkslab(self, *argv, expect=0, timeout=120):
        code, out, err = self.wine(self.exe, *argv, timeout=timeout)
        if expect is not None and code != expect:
            raise Failure("inkslab %s: exit %d, expected %d\n%s%s" %
                          (" ".join(argv), code, expect, out, err))
        return code, out, err

    def clear_settings(self):
        self.wine("reg", "delete", KEY, "/f")

    def stored(self, name):
        """The value as `reg query` prints it: (type, data), or None."""
        code, out, _ = self.wine("reg", "query", KEY, "/v", name)
        for line in out.splitlines():
            parts = line.split()
            if code == 0 and len(parts) >= 2 and parts[0] == name:
                return parts[1], (parts[2] if len(parts) > 2 else "")
        return None


def expect_lines(text, lines, what):
    have = text.splitlines()
    for line in lines:
        if line not in have:
            raise Failure("%s: no line %r in:\n%s" % (what, line, text))


def scenario_registry(h):
    h.clear_settings()
    reg = os.path.join(h.work, "settings.reg")
    with open(reg, "w", newline="\r\n") as f:
        f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab]\n"
                "\"protocolMode\"=\"1\"\n"
                "\"bsSumLen\"=dword:00000008\n"
                "\"bsPortNumber\"=\"COM4\"\n"
                "\"bsPortSpeed\"=hex:35,37,36,30,30,00\n")
    code, out, err = h.wine("regedit", "/S", winpath(reg))
    if code != 0:
        raise Failure("regedit /S: exit %d %s" % (code, err))
    _, out, _ = h.inkslab("config", "show")
    expect_lines(out, [
        "nProtocolMode 1",
        "nPortNumber 4",
        "nPortSpeed 57600",
        "registry key: HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab",
        'nProtocolMode       from protocolMode = "1"',
        "nSumLen             from bsSumLen = dword:00000008",
        'nPortNumber         from bsPortNumber = "COM4"',
        "nPortSpeed          from bsPortSpeed = hex:35,37,36,30,30,00",
    ], "show after a regedit import")

    # The DLL in the same prefix answers with the geometry of the mode that
    # inkslab.exe stored.
    h.inkslab("config", "set", "protocolMode", "2")
    if h.stored("protocolMode") != ("REG_SZ", "2"):
        raise Failure("protocolMode stored as %r" % (h.stored("protocolMode"),))
    _, out, _ = h.inkslab("info")
    if "{0, 1200, 1," not in out or " 100 " not in out.split("DVC_PKTRATE")[1].splitlines()[0]:
        raise Failure("the DLL does not answer with mode 2's geometry:\n" + out)
    h.inkslab("config", "unset", "protocolMode")
    if h.stored("protocolMode") is not None:
        raise Failure("unset left protocolMode")
    _, out, _ = h.inkslab("info")
    if "{0, 4075, 1," not in out:
        raise Failure("the DLL does not answer with mode 0's geometry after unset:\n" + out)
    _, _, err = h.inkslab("config", "unset", "protocolMode", expect=1)
    if err.strip() != "inkslab config: protocolMode is not set":
        raise Failure("unset of a missing value: %r" % err)

    # Levels by name; the DLL's key, masked.
    h.inkslab("config", "set", "bslPresureTreshold", "Gering")
    if h.stored("bslPresureTreshold") != ("REG_SZ", "15"):
        raise Failure("level stored as %r" % (h.stored("bslPresureTreshold"),))
    h.inkslab("config", "set-key", "0123456789")
    if h.stored("PadSKey") != ("REG_BINARY", "5BE05BF0E4"):
        raise Failure("PadSKey stored as %r" % (h.stored("PadSKey"),))
    _, out, _ = h.inkslab("config", "path")
    if out != "HKEY_CURRENT_USER\\Software\\Corvane\\inkSlab\n":
        raise Failure("path: %r" % out)
    # Linux-only options and commands: one clear line, usage status.
    for argv in (["config", "--registry", "x.reg", "show"], ["simulate"],
                 ["capture", "--simulate"], ["capture", "--port", "/dev/ttyS0"]):
        _, _, err = h.inkslab(*argv, expect=2)
        if len(err.strip().splitlines()) != 1:
            raise Failure("%s: %r" % (argv, err))
    h.clear_settings()


class Pad:
    def __init__(self, h, mode, key=None, streaming=False):
        self.link = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "com%d" % h.com)
        self.ready = os.path.join(h.work, "ready-%d" % mode)
        if os.path.exists(self.ready):
            os.remove(self.ready)
        if streaming:  # at once, for as long as it is needed
            cmd = [h.padsim, "--mode", str(mode), "--repeat", "40", "--symlink", self.link]
        else:
            cmd = [h.padsim, "--mode", str(mode), "--shape", "square", "--symlink", self.link,
                   "--wait-file", self.ready, "--delay", "1000", "--hold", "4000"]
        if key:
            cmd += ["--key", key]
        self.proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 30
        while not os.path.islink(self.link):
            if time.monotonic() > end or self.proc.poll() is not None:
                raise Failure("padsim did not make its pty")
            time.sleep(0.02)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait(timeout=30)
        if os.path.islink(self.link):
            os.remove(self.link)


def capture(h, mode, settings, key=None):
    h.clear_settings()
    for name, value in settings:
        h.inkslab("config", "set", name, value)
    if key:
        h.inkslab("config", "set-key", key)
    pad = Pad(h, mode, key)
    try:
        svg = os.path.join(h.work, "mode%d.svg" % mode)
        csv = os.path.join(h.work, "mode%d.csv" % mode)
        _, out, _ = h.inkslab("capture", "--ready", winpath(pad.ready), "--seconds", "40",
                              "--idle", "1.5", "--quiet", "--svg", winpath(svg),
                              "--csv", winpath(csv), timeout=120)
    finally:
        pad.stop()
    first = out.splitlines()[0] if out else ""
    if not first.startswith("inkslab capture: stopped on pen at rest: "):
        raise Failure("mode %d capture: %r" % (mode, out))
    with open(csv) as f:
        rows = f.read().splitlines()
    if rows[0] != "time,x,y,pressure,buttons" or len(rows) < 50:
        raise Failure("mode %d: %d CSV rows" % (mode, len(rows)))
    if not open(svg).read().startswith("<"):
        raise Failure("mode %d: no SVG" % mode)


def check_log(h, log, port):
    """The diagnostic log of a capture through the DLL: the load, the port's
    open and close, the calls, in order; inkslab log prints it whole."""
    with open(log, encoding="utf-8", errors="replace") as f:
        text = f.read()
    lines = text.splitlines()
    order = ["driver ", "WTInfo", "WTOpen", "port %s open at 115200 bit/s" % port,
             "X=", "WTPacket", "WTClose", "port closed", "driver unloaded"]
    at = 0
    for want in order:
        while at < len(lines) and want not in lines[at]:
            at += 1
        if at == len(lines):
            raise Failure("the capture's log has no %r in order:\n%s" % (want, text[-3000:]))
    _, out, _ = h.inkslab("log")
    if out.replace("\r", "") != text.replace("\r", ""):
        raise Failure("inkslab log printed %d lines of %d" % (len(out.splitlines()), len(lines)))


def scenario_capture(h):
    port = "COM%d" % h.com
    log = os.path.join(h.work, "driver.log")
    capture(h, 1, [("protocolMode", "1"), ("bsPortNumber", port), ("TraceFile", winpath(log))])
    check_log(h, log, port)
    capture(h, 0, [("protocolMode", "0"), ("PortNr", port)], key="135a2c7106")
    # No pad on the port: a clear failure once the time is up.
    h.clear_settings()
    h.inkslab("config", "set", "PortNr", port)
    _, _, err = h.inkslab("capture", "--seconds", "2", "--quiet", "--svg",
                          winpath(os.path.join(h.work, "none.svg")), "--csv",
                          winpath(os.path.join(h.work, "none.csv")), expect=1)
    if "no packets in 2 s" not in err:
        raise Failure("capture without a pad: %r" % err)
    h.clear_settings()


SERIALCOMM = r"HKLM\HARDWARE\DEVICEMAP\SERIALCOMM"
# Entries of the system's port list that this test adds (value: data). The
# pad's own port is not among them: made by hand (a dosdevices link), it is
# in no list, and detect finds it among COM1..COM32 that open.
LISTED = {r"\Device\inkslabTest200": "COM200",  # listed, but no such device
          r"\Device\inkslabTestLpt": "LPT1",  # no COM port: not listened to
          r"\Device\inkslabTest0": "COM0"}


def scenario_detect(h):
    h.clear_settings()
    port = "COM%d" % h.com
    if h.com > 32:
        raise Failure("the detect scenario needs a COM number from 2 to 32, where detect tries "
                      "unlisted ports; the build gave it %d" % h.com)
    for name, data in LISTED.items():
        h.wine("reg", "add", SERIALCOMM, "/v", name, "/t", "REG_SZ", "/d", data, "/f")
    pad = Pad(h, 2, streaming=True)
    try:
        _, out, _ = h.inkslab("detect")
        _, written, _ = h.inkslab("detect", "--port", port, "--write")
    finally:
        pad.stop()
        for name in LISTED:
            h.wine("reg", "delete", SERIALCOMM, "/v", name, "/f")
    lines = out.splitlines()
    # First whether a pad service runs (none here), then one line a port.
    if not lines or lines[0] != "no pad service at " + ADDRESS:
        raise Failure("detect does not say that no pad service runs: %r" % out)
    lines = lines[1:]
    names = [l.split(":")[0] for l in lines]
    line = [l for l in lines if l.startswith(port + ": ")]
    if not line or not line[0].startswith(port + ": protocol mode 2 (short frames) at 9600 bit/s: "):
        raise Failure("detect did not find the pad on the port made by hand: %r" % out)
    if "COM200: absent" not in lines or "LPT1" in out or "COM0" in names:
        raise Failure("detect did not follow the system's port list: %r" % out)
    # The listed ports (Wine lists COM1 itself) in number order, then the
    # unlisted ones that open, each port once.
    if not all(n.startswith("COM") for n in names) or len(set(names)) != len(names):
        raise Failure("detect's ports are not COM ports, each once: %r" % out)
    if names.index(port) < names.index("COM200"):
        raise Failure("the unlisted port came before the listed ones: %r" % out)
    if not written.startswith("no pad service at %s\n%s: protocol mode 2 " % (ADDRESS, port)):
        raise Failure("detect --write: %r" % written)
    for name, value in (("protocolMode", "2"), ("ePortNumber", port), ("ePortSpeed", "9600")):
        if h.stored(name) != ("REG_SZ", value):
            raise Failure("%s stored as %r" % (name, h.stored(name)))
    _, out, err = h.inkslab("detect", "--port", port, expect=1)
    if (out != "no pad service at %s\n%s: absent\n" % (ADDRESS, port) or
            err != "inkslab detect: no pad found\n"):
        raise Failure("detect without the pad: %r %r" % (out, err))
    h.clear_settings()


def scenario_service(h):
    h.clear_settings()
    none = "no pad service at " + ADDRESS
    _, out, _ = h.inkslab("info")
    if out.splitlines()[-2:] != ["Pad service", "  " + none]:
        raise Failure("info with no service: %r" % out[-300:])
    script = os.path.join(h.work, "script.txt")
    with open(script, "w") as f:
        f.write("wait 120000\n")
    service = subprocess.Popen([h.wine_run, h.service, "--address", ADDRESS, "--script",
                                winpath(script), "--idle-exit-ms", "120000"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pad = None
    try:
        block = [re.escape("inkslab-pad (process ") + r"\d+" +
                 re.escape(") serves " + ADDRESS), re.escape("  clients: 0, contexts: 0"),
                 re.escape("  port: none (a script plays), not read; pad present")]
        end = time.monotonic() + 60
        while True:
            _, out, _ = h.inkslab("info")
            tail = out.splitlines()[-3:]
            if all(re.fullmatch("  " + b, line) for b, line in zip(block, tail)):
                break
            if time.monotonic() > end or service.poll() is not None:
                raise Failure("info does not name the service: %r" % out[-300:])
            time.sleep(0.5)
        port = "COM%d" % h.com
        pad = Pad(h, 2, streaming=True)
        _, out, _ = h.inkslab("detect", "--port", port)
        lines = out.splitlines()
        if (len(lines) != 4 or not all(re.fullmatch(b, l) for b, l in zip(block, lines)) or
                lines[0] != tail[0][2:] or
                not lines[3].startswith(port + ": protocol mode 2 (short frames) at 9600 ")):
            raise Failure("detect with the service: %r" % out)
    finally:
        if pad:
            pad.stop()
        service.terminate()
        service.wait(timeout=30)


# scenario: what runs it, and whether it needs a COM port of its own. The
# build runs each as the test inkslab_exe_SCENARIO (--list).
SCENARIOS = {
    "registry": (scenario_registry, False),
    "capture": (scenario_capture, True),
    "detect": (scenario_detect, True),
    "service": (scenario_service, True),
}

# The pad service the tools ask: one of the test's own, never the session's.
ADDRESS = "\\\\.\\pipe\\inkslab-exe-test-%d-%d" % (os.getpid(), random.getrandbits(32))


def main():
    if scenario_list.answer_list((name, com, {}) for name, (_, com) in SCENARIOS.items()):
        return 0
    p = argparse.ArgumentParser()
    p.add_argument("scenario", choices=sorted(SCENARIOS))
    p.add_argument("--exe", required=True)
    p.add_argument("--wine-run", required=True)
    p.add_argument("--padsim")
    p.add_argument("--com", type=int, default=5)
    p.add_argument("--service")
    p.add_argument("--work", required=True)
    args = p.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    os.environ["INKSLAB_PAD_ADDRESS"] = ADDRESS
    h = Harness(args)
    try:
        SCENARIOS[args.scenario][0](h)
    except Failure as e:
        print("FAIL:", e)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
