"""An X display of a test's own, for Win32 windows under Wine: Xvfb on a
display number it picks itself (-displayfd), so never a taken one; stopped
by the test that started it."""

import os
import select
import subprocess
import time


class DisplayFailure(Exception):
    pass


class Display:
    def __init__(self, size=(1100, 760)):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % size,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        end = time.monotonic() + 30
        try:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read], [], [], max(0, end - time.monotonic()))
                if not ready:
                    raise DisplayFailure("Xvfb did not name its display within 30 s")
                chunk = os.read(read, 16)  # empty once Xvfb has ended
                if not chunk:
                    raise DisplayFailure("Xvfb did not start")
                number += chunk
        except DisplayFailure:
            self.stop()
            raise
        finally:
            os.close(read)
        self.name = ":" + number.decode().strip()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def shot(self, path, box=None):
        """The screen (or the box left, top, right, bottom of it) as a PNG, as
        the display shows it. Not xwd -root: under Wine it shows black where a
        window lies wholly over another window of the same program, though
        the screen holds that window's pixels (a read of them sees it, and so
        does import)."""
        screen = subprocess.run(["import", "-display", self.name, "-window", "root", "-silent",
                                 "png:-"], stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=60, check=True).stdout
        crop = []
        if box:
            left, top, right, bottom = box
            crop = ["-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top), "+repage"]
        subprocess.run(["convert", "png:-"] + crop + [path], input=screen, timeout=60, check=True)
