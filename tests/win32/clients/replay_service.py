#!/usr/bin/env python3
"""The replay clients through the pad service, under Wine, in a prefix of
their own where the service program is registered as the installer
registers it: the driver's default then reads the pad through the service
for standard contexts. Each scenario runs as replay.py runs it, and while
the client draws the service must serve it and hold the port; after the
client ends the service must end by itself.

usage: replay_service.py SCENARIO --com N --client EXE --dll DLL --padsim PROGRAM
                         --service EXE --work DIR
       replay_service.py --list
"""

import os
import re
import subprocess
import sys
import time

import replay
import scenario_list  # noqa: E402 (on the path replay sets)
import e2e  # noqa: E402

# The scenarios that draw with standard contexts (Compatibility standard, or
# auto with wide calls before the first open).
THROUGH_SERVICE = ["qt5", "gtk3", "krita", "blender", "jpen", "toggle", "overlap"]
# The service ends a few seconds after its last client (the idle time the
# unit tests hold it to); a wait for that end keeps only a hang guard, as
# Wine on a loaded machine takes seconds for each query.
SERVICE_END_S = 120


def query(service):
    """What a running service says, or None when none answers."""
    r = subprocess.run(["wine", service, "--query"], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, text=True, timeout=60)
    return r.stdout if r.returncode == 0 else None


class ServiceHooks(replay.Hooks):
    def __init__(self, service):
        self.service = service

    def before(self, h):
        # As the installer writes it; the user's settings say nothing of
        # the service (the client's settings store starts from no values).
        # The 64-bit view on a 64-bit prefix (Wine's own reg is 32-bit there).
        view = ["/reg:64"] if os.environ.get("WINEARCH") == "win64" else []
        subprocess.run(["wine", "reg", "add", r"HKLM\Software\Corvane\inkSlab", "/v",
                        "PadServicePath", "/t", "REG_SZ", "/d", e2e.winpath(self.service), "/f"]
                       + view, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A service of an earlier scenario (another COM port) must be gone.
        self.await_end("an earlier scenario's service")

    def while_drawing(self, h):
        said = query(self.service)
        if said is None:
            raise e2e.Failure("no pad service runs while the client draws")
        clients = re.search(r"clients: (\d+), contexts: (\d+)", said)
        port = re.search(r"port: COM(\d+), (read|not read)", said)
        if not clients or int(clients.group(1)) < 1 or int(clients.group(2)) < 1:
            raise e2e.Failure("the service serves no context of the client: %s" % said.strip())
        if not port or int(port.group(1)) != h.com:
            raise e2e.Failure("the service is not on COM%d: %s" % (h.com, said.strip()))
        print("     the service serves the client: " + " ".join(said.split()))

    def after(self, h):
        self.await_end("the service")

    def await_end(self, what):
        start = time.monotonic()
        while query(self.service) is not None:
            if time.monotonic() > start + SERVICE_END_S:
                raise e2e.Failure("%s still runs %d s after its last client"
                                  % (what, SERVICE_END_S))
            time.sleep(0.5)
        print("     %s ended %.1f s after its last client" % (what, time.monotonic() - start))


def main():
    if scenario_list.answer_list((name, True, {"client": replay.SCENARIOS[name][0]})
                                 for name in THROUGH_SERVICE):
        return 0
    args = replay.parse_args(THROUGH_SERVICE, ["--service"])
    return replay.run(args, ServiceHooks(os.path.abspath(args.service)))


if __name__ == "__main__":
    sys.exit(main())
