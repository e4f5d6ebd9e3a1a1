#!/usr/bin/env python3
"""Two Wintab applications, a 32-bit and a 64-bit wtcapture.exe, under one
64-bit Wine prefix of their own, each loading its tree's wintab32.dll with
the pad service turned on, while padsim draws the built-in signature: the
service the first one starts serves both; the context opened last is on top
and gets every point of the signature, the other none. Run by hand with both
Windows trees built (the 64-bit tree cannot build the 32-bit client):

usage: service_clients.py --capture32 EXE --capture64 EXE --padsim PROGRAM --work DIR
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


def main():
    parser = argparse.ArgumentParser()
    for name in ("--capture32", "--capture64", "--padsim", "--work"):
        parser.add_argument(name, required=True)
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
        padsim = subprocess.Popen([args.padsim, "--mode", "1", "--symlink", link, "--wait-file",
                                   go, "--delay", "1500", "--hold", "1000"],
                                  stdout=subprocess.DEVNULL)
        procs.append(padsim)
        wait_for(lambda: os.path.islink(link), "padsim's pty")
        clients = {}
        # The one beneath ends by its time limit, the top one once the pen
        # has rested after the signature.
        for bits, exe, stop in (("32", args.capture32, ["--seconds", "30"]),
                                ("64", args.capture64, ["--seconds", "60", "--idle", "2"])):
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
        padsim.wait(timeout=60)
        for bits in ("32", "64"):
            if clients[bits][0].wait(timeout=90) != 0:
                raise Failure("the %s-bit client failed" % bits)
        top = csv_points(clients["64"][1])
        below = csv_points(clients["32"][1])
        print("64-bit client (on top): %d pen-down points, %d pen-up; "
              "32-bit client (beneath): %d, %d" % (top + below))
        if sum(top) != SIGNATURE_POINTS or sum(below) != 0:
            raise Failure("the top client got %d of %d points, the other %d"
                          % (sum(top), SIGNATURE_POINTS, sum(below)))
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
