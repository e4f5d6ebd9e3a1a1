"""What a Wintab application must receive for a stream of pen samples.

Written from the driver's documented rules, independently of its code: the
smoothing filter (moving average over the accepted samples, pressure gate,
speed gate), the worker's pen-down and pen-up steps (proximity messages and
the synthetic pen-up point), and the mapping into the context's output
rectangle. The input is the list of samples that padsim says it sent, in
decoded device units.
"""

import math

SPEED_LIMIT = 250
HISTORY = 101


class Filter:
    """The moving average with its pressure and speed gates."""

    def __init__(self, window, threshold):
        self.threshold = threshold
        self.reset(window)

    def reset(self, window):
        self.window = min(max(window, 0), 100)
        self.count = 0
        self.sum_x = self.sum_y = self.sum_w = self.sum_speed = 0
        self.hx = [0] * HISTORY
        self.hy = [0] * HISTORY
        self.hw = [0] * HISTORY
        self.hs = [0] * HISTORY

    @staticmethod
    def _div(a, b):
        # Signed division that truncates toward zero.
        q = abs(a) // abs(b)
        return q if (a >= 0) == (b > 0) else -q

    @staticmethod
    def _distance(x1, y1, x2, y2):
        return int(math.sqrt((x2 - x1) ** 2 + (y2 - y1) ** 2))

    def apply(self, x, y, w):
        """One decoded sample in, (x, y, width) out; width 0 = rejected."""
        n = self.window
        if self.count < n:
            self.count += 1
        if w < self.threshold:
            self.reset(n)
            return x, y, 0
        self.sum_x += x - self.hx[0]
        self.sum_y += y - self.hy[0]
        self.sum_w += w - self.hw[0]
        self.hx[n], self.hy[n], self.hw[n] = x, y, w
        if self.count:
            ox = self._div(self.sum_x, self.count)
            oy = self._div(self.sum_y, self.count)
            ow = self._div(self.sum_w, self.count) & 0xFFFF
        else:
            ox = oy = ow = 0
        if self.count > 1 and self.hw[n] and self.hw[n - 1]:
            d = self._distance(self.hx[n], self.hy[n], self.hx[n - 1], self.hy[n - 1]) & 0xFFFF
            if d > SPEED_LIMIT:
                self.reset(n)
                return ox, oy, 0
        if self.count >= 4 and self.hw[n] and self.hw[n - 3]:
            s = self._distance(self.hx[n], self.hy[n], self.hx[n - 3], self.hy[n - 3]) & 0xFFFF
            self.hs[n] = s
            self.sum_speed += s - self.hs[0]
        else:
            self.sum_speed = 0
        for i in range(n):
            self.hx[i] = self.hx[i + 1]
            self.hy[i] = self.hy[i + 1]
            self.hw[i] = self.hw[i + 1]
            self.hs[i] = self.hs[i + 1]
        return ox, oy, ow


class Pen:
    """The worker's pen state. `up` outlives a worker; the last point and
    the outstanding proximity message live as long as one worker."""

    def __init__(self):
        self.up = True
        self.new_worker()

    def new_worker(self):
        self.last = (0, 0)  # a new worker's last point is (0, 0)
        self.proximity_posted = False

    def run(self, samples, window, threshold, handle):
        """Events for one port open: ('prox', handle, lParam) and
        ('point', x, y, width) in device units, in the order posted."""
        events = []
        filt = Filter(window, threshold)
        for x, y, w in samples:
            fx, fy, fw = filt.apply(x, y, w)
            if fw:
                if self.up:
                    events.append(("prox", handle, 0x00010001))
                    self.proximity_posted = True
                self.up = False
                events.append(("point", fx, fy, fw))
                self.last = (fx, fy)
            elif not self.up:
                events.append(("point", self.last[0], self.last[1], 0))
                events.append(("prox", handle, 0x00010000))
                self.proximity_posted = False
                self.up = True
        return events

    def stop(self, handle):
        """A stop or quit request: the leave message if an enter is
        outstanding. The pen stays down for the next port open."""
        if not self.proximity_posted:
            return []
        self.proximity_posted = False
        return [("prox", handle, 0x00010000)]


    def line_lost(self, handle):
        """The pad went away: a stroke still under way ends with its pen-up
        point where the pen was last seen, and the leave message."""
        if self.up:
            return []
        self.up = True
        self.proximity_posted = False
        return [("point", self.last[0], self.last[1], 0), ("prox", handle, 0x00010000)]


def map_point(x, y, ctx):
    """Device coordinates into the output rectangle (Y inverted)."""
    in_org_x, in_org_y, in_ext_x, in_ext_y, out_ext_x, out_ext_y = ctx
    range_x = in_ext_x - in_org_x
    range_y = in_ext_y - in_org_y
    half_x = int(range_x / 2)
    half_y = int(range_y / 2)
    px = Filter._div((x + half_x) * out_ext_x, range_x)
    py = out_ext_y - Filter._div((y + half_y) * out_ext_y, range_y)
    return px, py


def check_stamps(stamps, step_half_ms, run=8):
    """Problems with the time stamps of one port open, [] when none.

    `stamps` holds (stamp, fetched) per packet: the packet's pkTime and the
    time the client fetched it, both on the system's millisecond counter.

    A point that comes before real time has reached the last stamp plus the
    nominal interval gets the last stamp plus that interval: 10 ms in 10 ms
    mode, 2 and 3 ms alternately (2 first after a resynchronisation) in
    2.5 ms mode. Otherwise the stamp is real time, which can be no later than
    the moment the client fetched the packet. Stamps grow by at least half
    the step. padsim sends faster than the nominal rate, so the even spacing
    must show: at least `run` evenly spaced steps in a row."""
    def ahead(stamp, fetched):  # the stamp lies after the fetch
        return ((fetched - stamp) & 0xFFFFFFFF) > 0x7FFFFFFF

    problems = []
    smooth = {20: (10,), 5: (2, 3)}[step_half_ms]
    least = step_half_ms // 2
    expect = 0
    streak = longest = 0
    for i in range(1, len(stamps)):
        stamp, fetched = stamps[i]
        d = (stamp - stamps[i - 1][0]) & 0xFFFFFFFF
        if d < least:
            problems.append("stamp %d: %d ms after the one before, less than %d"
                            % (i, d, least))
        elif d == smooth[expect]:
            expect = (expect + 1) % len(smooth)
            streak += 1
            longest = max(longest, streak)
        elif d == smooth[0] and not ahead(*stamps[i - 1]):
            # The stamp before was real time that happened to fall on an
            # even step; this is the first even step after it.
            expect = 1 % len(smooth)
            streak = 1
        else:
            # Real time had caught up: the stamp is real time, and the even
            # spacing starts again with its first step.
            if ahead(stamp, fetched):
                problems.append("stamp %d (%d) is neither the even step (%d ms) nor real "
                                "time: the packet was fetched at %d"
                                % (i, stamp, smooth[expect], fetched))
            expect = 0
            streak = 0
    if len(stamps) > 2 * run and longest < run:
        problems.append("no %d evenly spaced steps in a row (at most %d)" % (run, longest))
    return problems
