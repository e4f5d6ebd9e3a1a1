"""What build-msi, test-msi and the tests of the installed driver share: a
Windows tree's package manifest, the rows of a package's table, and a Wine
prefix to install into."""

import os
import shutil
import subprocess
import sys
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MACHINE_KEY = r"HKLM\Software\Corvane\inkSlab"
PROGRAM_FOLDER = r"C:\Program Files\inkSlab"
SERVICE = PROGRAM_FOLDER + r"\inkslab-pad.exe"
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
PRODUCT = "inkSlab signature pad driver"


class Failure(Exception):
    pass


def read_manifest(path):
    """package-manifest.txt (packaging/CMakeLists.txt writes one in each
    Windows tree): name -> value."""
    if not os.path.exists(path):
        sys.exit("%s is missing: configure and build that Windows tree first" % path)
    entries = {}
    with open(path) as f:
        for line in f:
            name, _, value = line.strip().partition(" ")
            if name:
                entries[name] = value
    return entries


def table(msi, name):
    """The rows of a table of the package, each a dict by column name."""
    out = subprocess.run(["msiinfo", "export", msi, name], check=True, capture_output=True,
                         text=True).stdout
    rows = [line.split("\t") for line in out.splitlines()]
    # The column names; then a line of types and one of keys.
    return [dict(zip(rows[0], r)) for r in rows[3:]]


def exit_status(windows_code):
    """What a Windows program's exit code is to the Unix side of Wine."""
    return windows_code % 256


def wait_for(predicate, what, limit=30.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.05)
    raise Failure("timed out waiting for " + what)


class Prefix:
    """A fresh Wine prefix: a 64-bit Windows (win64) or a 32-bit one, in
    WORK/wineprefix-ARCH or in the folder given."""

    def __init__(self, work, arch, folder=None):
        self.dir = folder or os.path.join(work, "wineprefix-" + arch)
        self.env = dict(os.environ, WINEPREFIX=self.dir, WINEARCH=arch, WINEDEBUG="-all",
                        # Wine prefers its own wintab32 in the system folder;
                        # the Start menu's entries stay in the prefix (no
                        # menu entries of the machine's own).
                        WINEDLLOVERRIDES="wintab32=n;winemenubuilder.exe=d")
        self.windows = os.path.join(self.dir, "drive_c", "windows")
        self.program = os.path.join(self.dir, "drive_c", "Program Files", "inkSlab")
        self.logs = work
        # Registry views: `wine` starts the 32-bit reg.exe, which sees the
        # 64-bit view only when asked.
        self.views = ["/reg:64", "/reg:32"] if arch == "win64" else [None]

    def create(self):
        # A server left running from an earlier run would outlive the
        # folder it served.
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)
        self.run([os.path.join(SOURCE, "cmake", "wine-prefix"), "create", self.dir])

    def stop(self):
        subprocess.run([os.path.join(SOURCE, "cmake", "wine-prefix"), "stop", self.dir],
                       env=self.env)

    def start_on(self, display):
        """The prefix's server and session services anew, with the desktop on
        this X display (one started without a display lets no window be
        made), detached from the caller's output as wine-prefix makes them: a
        pipe they inherited would stay open for as long as they run."""
        self.stop()
        subprocess.run([os.path.join(SOURCE, "cmake", "wine-prefix"), "create", self.dir],
                       env=dict(self.env, DISPLAY=display), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)

    def remove(self):
        """Once passed: a prefix takes about a gigabyte (a failed run keeps
        it, to look into)."""
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def run(self, cmd, check=True):
        r = subprocess.run(cmd, env=self.env, capture_output=True, text=True, errors="replace")
        if check and r.returncode != 0:
            raise Failure("%s ended with %d: %s" % (" ".join(cmd), r.returncode,
                                                  (r.stdout + r.stderr).strip()[-2000:]))
        return r

    def msiexec(self, action, msi, props=(), log=None):
        """msiexec's exit code as Wine hands it on: the Windows code's low
        byte (1603 ends as 67, 3010 as 194; see exit_status)."""
        cmd = ["wine", "msiexec", action, msi, "/qn"] + list(props)
        if log:
            cmd += ["/l*v", os.path.join(self.logs, log)]
        return self.run(cmd, check=False).returncode

    def log_text(self, log):
        """An msiexec /l*v log (Wine writes it in UTF-16 when it has a BOM)."""
        with open(os.path.join(self.logs, log), "rb") as f:
            data = f.read()
        return data.decode("utf-16" if data[:2] in (b"\xff\xfe", b"\xfe\xff") else "latin-1")

    def restart(self):
        """Windows restarted: every program ends, and the files scheduled for
        removal at restart (PendingFileRenameOperations) go."""
        self.stop()
        # Not through a pipe: the server that wineboot starts would hold it.
        subprocess.run(["wine", "wineboot", "-r"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300,
                       check=True)

    def shortcuts(self, name):
        """The Start menu entries of that name, wherever the prefix keeps them."""
        found = []
        for root in ("ProgramData", "users"):
            for folder, _, files in os.walk(os.path.join(self.dir, "drive_c", root)):
                found += [os.path.join(folder, f) for f in files if f == name + ".lnk"]
        return found

    def query(self, key, view):
        return self.run(["wine", "reg", "query", key] + ([view] if view else []), check=False)

    def values(self, key, view=None):
        """The values of a registry key (the system's own view unless asked):
        name -> data (reg query's text)."""
        r = self.query(key, view or self.views[0])
        out = {}
        for line in r.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                out[parts[0]] = parts[2] if len(parts) == 3 else ""
        return out

    def products(self):
        """Installed products named like ours, 64-bit and 32-bit packages:
        their DisplayVersion."""
        found = []
        for view in self.views:
            r = self.query(UNINSTALL, view)
            for line in r.stdout.splitlines():
                key = line.strip()
                if key.startswith("HKEY_") and "\\Uninstall\\" in key:
                    v = self.values(key, view)
                    if v.get("DisplayName") == PRODUCT:
                        found.append(v.get("DisplayVersion"))
        return found

    # -- programs running in the prefix ----------------------------------------
    def pids_mapping(self, *paths):
        """The processes that map every one of these files of the prefix
        (a program's image, a DLL it loaded): a process of another prefix
        maps its own."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/maps" % entry) as f:
                    mapped = {line.rstrip("\n").removesuffix(" (deleted)") for line in f}
            except OSError:
                continue  # ended meanwhile, or not ours to read
            if all(any(m.endswith(" " + path) for m in mapped) for path in paths):
                found.append(int(entry))
        return found

    # -- the installed pad service ---------------------------------------------
    def service_pids(self):
        """The processes that run the installed service's program."""
        return self.pids_mapping(os.path.join(self.program, "inkslab-pad.exe"))

    def start_service(self):
        """The installed service started as a user would, left to run with no
        client (it would end ten minutes later); returns once it runs."""
        subprocess.Popen(["wine", SERVICE, "--idle-exit-ms", "600000"], env=self.env,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)
        wait_for(self.service_pids, "the installed pad service to start")
        return self.service_pids()
