#!/usr/bin/env python3
"""Two Wintab applications, a 32-bit and a 64-bit wtcapture.exe, under one
64-bit Wine prefix of their own, each loading its tree's wintab32.dll with
the pad service turned on, while padsim draws the built-in signature: the
service the first one starts serves both; the context opened last is on top
and gets every point of the signature, the other none. With --kill the
service is killed in the middle of the signature: the top client's stroke
ends there (its pen-up point), a client starts the service again, and the
next signature reaches the top client whole. Run by hand with both Windows
trees built (the 64-bit tree cannot build the 32-bit client):

usage: service_clients.py --capture32 EXE --capture64 EXE --padsim PROGRAM --work DIR [--kill]
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
COM = 8
SIGNATURE_POINTS = 980  # packets the driver makes of padsim's signature, pen-up points included


class Failure(Exception):
    pass


def wait_for(predicate, what, limit=60.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.05)
    raise Failure("timed out waiting for " + what)


def csv_points(path):
    """(pen-down points, pen-up points) of a wtcapture CSV."""
    down = up = 0
    with open(path) as f:
        header = next(f).strip().split(",")
        pressure = header.index("pressure")
        for line in f:
            fields = line.strip().split(",")
            if len(fields) > pressure:
                if int(fields[pressure]) > 0:
                    down += 1
                else:
                    up += 1
    return down, up


def csv_rows(path):
    """The pressure of each packet of a wtcapture CSV, in order."""
    with open(path) as f:
        header = next(f).strip().split(",")
        pressure = header.index("pressure")
        return [int(line.strip().split(",")[pressure]) for line in f if line.strip()]


def main():
    parser = argparse.ArgumentParser()
    for name in ("--capture32", "--capture64", "--padsim", "--work"):
        parser.add_argument(name, required=True)
    parser.add_argument("--kill", action="store_true")
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    prefix = os.path.join(work, "prefix")
    env = dict(os.environ, WINEPREFIX=prefix, WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="wintab32=n")
    subprocess.run([os.path.join(ROOT, "cmake", "wine-prefix"), "create", prefix], env=env,
                   check=True)
    procs = []
    try:
        for name, value in (("Compatibility", "standard"), ("PadService", "on"),
                            ("protocolMode", "1"), ("bsPortNumber", "COM%d" % COM)):
            subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Corvane\\inkSlab", "/v", name,
                            "/t", "REG_SZ", "/d", value, "/f"], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        link = os.path.join(prefix, "dosdevices", "com%d" % COM)
        go = os.path.join(work, "go")

        def start_pad(go_file, hold_ms):
            p = subprocess.Popen([args.padsim, "--mode", "1", "--symlink", link, "--wait-file",
                                  go_file, "--delay", "1500", "--hold", str(hold_ms)],
                                 stdout=subprocess.DEVNULL)
            procs.append(p)
            return p

        padsim = start_pad(go, 1000)
        wait_for(lambda: os.path.islink(link), "padsim's pty")
        clients = {}
        # The one beneath ends by its time limit, the top one once the pen
        # has rested after the signature.
        top_stop = ["--seconds", "45"] if args.kill else ["--seconds", "60", "--idle", "2"]
        for bits, exe, stop in (("32", args.capture32, ["--seconds", "45" if args.kill else "30"]),
                                ("64", args.capture64, top_stop)):
            csv = os.path.join(work, "capture%s.csv" % bits)
            ready = os.path.join(work, "ready%s" % bits)
            p = subprocess.Popen(["wine", exe, "--csv", csv, "--svg", csv + ".svg", "--ready", ready,
                                  "--quiet"] + stop, env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            procs.append(p)
            wait_for(lambda: os.path.exists(ready), "the %s-bit client's context" % bits)
            clients[bits] = (p, csv)
        service = os.path.join(os.path.dirname(args.capture32), "inkslab-pad.exe")
        query = subprocess.run(["wine", service, "--query"], env=env, capture_output=True,
                               text=True, timeout=60).stdout
        print(query.strip())
        if "contexts: 2" not in query:
            raise Failure("the service does not hold both contexts")
        open(go, "w").close()
        if args.kill:
            # A second into the signature (it starts 1.5 s after the go).
            time.sleep(2.5)
            pids = subprocess.run(["pgrep", "-f", "inkslab-pad.exe"], capture_output=True,
                                  text=True).stdout.split()
            if not pids:
                raise Failure("no service to kill")
            for pid in pids:
                os.kill(int(pid), 9)
            padsim.kill()
            padsim.wait()
            # A client starts the service again; it opens the port once a
            # pad is behind it again.
            padsim = start_pad(os.path.join(work, "go2"), 1000)
            wait_for(lambda: os.path.islink(link) and
                     subprocess.run(["wine", service, "--query"], env=env, capture_output=True,
                                    text=True, timeout=60).stdout.find("contexts: 2") >= 0,
                     "the service to come back with both contexts")
            open(os.path.join(work, "go2"), "w").close()
        padsim.wait(timeout=60)
        for bits in ("32", "64"):
            if clients[bits][0].wait(timeout=90) != 0:
                raise Failure("the %s-bit client failed" % bits)
        top = csv_points(clients["64"][1])
        below = csv_points(clients["32"][1])
        print("64-bit client (on top): %d pen-down points, %d pen-up; "
              "32-bit client (beneath): %d, %d" % (top + below))
        if sum(below) != 0:
            raise Failure("the client beneath got %d points" % sum(below))
        if not args.kill and sum(top) != SIGNATURE_POINTS:
            raise Failure("the top client got %d of %d points" % (sum(top), SIGNATURE_POINTS))
        if args.kill:
            rows = csv_rows(clients["64"][1])
            last = rows[-SIGNATURE_POINTS:]
            cut = rows[:-SIGNATURE_POINTS]
            if len(rows) <= SIGNATURE_POINTS or sum(1 for p in last if p == 0) != 5:
                raise Failure("the signature after the restart did not come whole")
            if not cut or cut[-1] != 0:
                raise Failure("the stroke under way did not end when the service went")
            print("cut signature: %d points, ending with its pen-up; the next one whole" %
                  len(cut))
        print("ok")
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
        subprocess.run([os.path.join(ROOT, "cmake", "wine-prefix"), "stop", prefix], env=env)


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print("FAIL: %s" % e)
        sys.exit(1)
