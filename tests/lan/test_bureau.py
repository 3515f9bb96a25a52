"""The real program on a real X desktop: Xvfb with a window manager (openbox), a compositor
(picom) and a tray (trayer), inside a machine of the test LAN. What a person sees of the desktop
clock: it opens at start at its stored place, with its stored opacity and colours, and stays
above the windows opened after it.

Usage: python3 test_bureau.py --bin BUILD/bin [unittest options]
Needs root (network namespaces) and the X programs that scripts/install-deps.sh installs;
without them the suite reports a skip (exit code 77).
"""

import os
import re
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lan  # noqa: E402
from lan import wait_until  # noqa: E402

KEY = r"HKEY_CURRENT_USER\Software\Quidam\Bavardin"
X_PROGRAMS = ("Xvfb", "openbox", "picom", "trayer", "xprop", "xwininfo", "xwd")


def read_xwd(data):
    """(width, height, pixel(x, y) -> (r, g, b)) of a 24/32-bit TrueColor xwd dump."""
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    bits_per_pixel, bytes_per_line = header[11], header[12]
    red_mask, green_mask, blue_mask = header[14], header[15], header[16]
    colours = header[19]  # the colour entries that follow the header, 12 bytes each
    byte_order = header[7]  # 0 LSBFirst
    if bits_per_pixel not in (24, 32):
        raise ValueError(f"{bits_per_pixel} bits per pixel")
    size = bits_per_pixel // 8
    pixels = data[header_size + 12 * colours:]

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    def pixel(x, y):
        start = y * bytes_per_line + size * x
        value = int.from_bytes(pixels[start:start + size], "little" if byte_order == 0 else "big")
        return channel(value, red_mask), channel(value, green_mask), channel(value, blue_mask)

    return width, height, pixel


class Desktop(lan.LanTestCase):
    def desktop(self, host):
        """Starts Xvfb, openbox, picom and trayer on the host; the host's programs use them."""
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        host.spawn("Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        self.assertTrue(number.strip().isdigit(), number)
        host.extra_environment = {"DISPLAY": f":{int(number)}", "QT_QPA_PLATFORM": "xcb"}
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        host.spawn("openbox", **quiet)
        host.spawn("picom", "--backend", "xrender", **quiet)
        host.spawn("trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24", **quiet)
        self.assertTrue(wait_until(lambda: self.x(host, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
                                   .startswith("_NET_SUPPORTING_WM_CHECK(WINDOW)"), 10.0))

    def x(self, host, *command):
        done = host.run(*command, timeout=30)
        return done.stdout.decode(errors="replace")

    def clients(self, host):
        """The managed windows, bottom to top."""
        text = self.x(host, "xprop", "-root", "_NET_CLIENT_LIST_STACKING")
        return re.findall(r"0x[0-9a-f]+", text.split("#", 1)[-1]) if "#" in text else []

    def geometry(self, host, window):
        text = self.x(host, "xwininfo", "-id", window)
        values = {k: int(v) for k, v in re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", text)}
        return (values.get("Absolute upper-left X"), values.get("Absolute upper-left Y"),
                values.get("Width"), values.get("Height"))

    def window_at(self, host, x, y):
        for w in self.clients(host):
            if self.geometry(host, w)[:2] == (x, y):
                return w
        return None

    def test_the_clock_opens_at_its_place_with_its_opacity_and_colours_and_stays_on_top(self):
        a = self.host("PosteA", "Alice")
        self.desktop(a)
        a.set("HorlogeVisibleAuLancement", "dword", 1)
        a.set("HorlogeTransparent", "dword", 1)
        a.set("HorlogeTauxTransparent", "dword", 180)
        a.set("FontDialogHorlog_CouleurFondPanel_Horloge", "dword", 0x0000FF)  # red, as 0x00BBGGRR
        a.set("FontDialogHorlog_Couleurlabel_Horloge", "dword", 0x00FF00)  # green
        a.set("FontDialogHorlog_Taillelabel_Horloge", "dword", 28)
        for name, value in (("Left", 300), ("Top", 200)):
            a.set(name, "dword", value, key=KEY + "\\Settings\\Form_Horloge")
        self.start(a)

        self.assertTrue(wait_until(lambda: self.window_at(a, 300, 200) is not None, 15.0),
                        [self.geometry(a, w) for w in self.clients(a)])
        clock = self.window_at(a, 300, 200)
        _x, _y, width, height = self.geometry(a, clock)
        self.assertGreater(width, 20)
        self.assertGreater(height, 10)
        state = self.x(a, "xprop", "-id", clock, "_NET_WM_STATE", "_NET_WM_WINDOW_OPACITY")
        self.assertIn("_NET_WM_STATE_ABOVE", state)
        opacity = int(re.search(r"_NET_WM_WINDOW_OPACITY\(CARDINAL\) = (\d+)", state).group(1))
        self.assertAlmostEqual(opacity / 0xFFFFFFFF, 180 / 255, delta=0.01)

        # A window opened afterwards over the same place goes below the clock.
        a.click_menu("Calendrier1")
        self.assertTrue(wait_until(lambda: len(self.clients(a)) >= 2 and
                                   any(w != clock for w in self.clients(a)), 15.0))
        time.sleep(1.0)
        stacking = self.clients(a)
        self.assertEqual(stacking[-1], clock, stacking)

        # What the screen shows there: the red panel with green writing on it. (The capture
        # reads the windows' own pixels; the compositor applies the opacity checked above.)
        shot = os.path.join(a.folder, "ecran.xwd")
        self.assertTrue(wait_until(lambda: self.x(a, "sh", "-c", f"xwd -root -silent > {shot} && echo ok")
                                   .strip() == "ok", 10.0))
        with open(shot, "rb") as f:
            _w, _h, pixel = read_xwd(f.read())
        seen = [pixel(x, y) for x in range(300 + 2, 300 + width - 2, 2) for y in range(200 + 2, 200 + height - 2, 2)]
        reds = [p for p in seen if p[0] > 200 and p[1] < 60 and p[2] < 60]
        greens = [p for p in seen if p[1] > 200 and p[0] < 60 and p[2] < 60]
        self.assertGreater(len(reds), len(seen) // 3, sorted(set(seen))[:20])
        self.assertGreater(len(greens), 0, sorted(set(seen))[:20])


if __name__ == "__main__":
    lan.run(__doc__, needs=X_PROGRAMS)
