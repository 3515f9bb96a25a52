"""Post-its on a real Bavardin process on a LAN of its own, driven through the test driver as a
person would: those active at the last quit open at start, the tray submenu opens and closes
them, and their text is saved when the program ends, on a SIGTERM too.

Usage: python3 test_postits.py --bin BUILD/bin [unittest options]
Needs root (network namespaces); without it the suite reports a skip (exit code 77).
"""

import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lan  # noqa: E402
from lan import wait_until  # noqa: E402

KEY = r"HKEY_CURRENT_USER\Software\Quidam\Bavardin"
WINDOW = "Form_PostIt"


class PostIts(lan.LanTestCase):
    def post_it_host(self, names, active):
        h = self.host("PosteA", "Alice")
        self.folder = os.path.join(h.home, "notes")
        h.set("Postit_Chemin", "sz", self.folder)
        h.set("PostIt_LancerDemarrage", "dword", 1)
        for i, name in enumerate(names):
            h.set(str(i), "sz", name, key=KEY + "\\PostIt\\Liste")
        for i, name in enumerate(active):
            h.set(str(i), "sz", name, key=KEY + "\\PostIt\\Actifs")
        return h

    def test_active_post_its_open_at_start_and_keep_their_text_after_a_sigterm(self):
        a = self.post_it_host(["Courses", "Bureau", "Idées"], ["Idées", "Courses", "Oublié"])
        self.start(a)
        self.assertTrue(wait_until(lambda: sum(w.name == WINDOW for w in a.windows()) == 2, 10.0), a.windows())
        menu = [(m.text, m.checked) for m in a.menu() if m.depth == 1 and m.text in ("Courses", "Bureau", "Idées")]
        self.assertEqual(menu, [("Bureau", False), ("Courses", True), ("Idées", True)])

        # Opened from the tray, then typed into; the program is then stopped by a signal.
        a.click_menu("Bureau")
        self.assertTrue(wait_until(lambda: sum(w.name == WINDOW for w in a.windows()) == 3, 10.0), a.windows())
        a.request("saisir", WINDOW + "/Bureau", "Editor", "Rappeler Léa\nà 18 h")
        self.assertTrue(wait_until(lambda: a.read(WINDOW + "/Bureau", "Editor") == [["Rappeler Léa"], ["à 18 h"]],
                                   5.0))
        self.assertEqual(a.stop(), 0)

        with open(os.path.join(self.folder, "Bureau.rtf"), "rb") as f:
            self.assertTrue(f.read().startswith(b"{\\rtf1"))
        for name in ("Courses", "Idées"):
            self.assertTrue(os.path.isfile(os.path.join(self.folder, lan_key(name) + ".rtf")), name)
        unrtf = shutil.which("unrtf")
        if unrtf:
            done = subprocess.run([unrtf, "--nopict", "--text", os.path.join(self.folder, "Bureau.rtf")],
                                  capture_output=True, timeout=30)
            self.assertIn("Rappeler Léa", done.stdout.decode("latin-1"))
        # The three were open at the end: all three are active at the next start.
        done = a.run(os.path.join(self.lan.bindir, "BavardinReg"), "export", os.path.join(a.folder, "r.txt"),
                     KEY + "\\PostIt\\Actifs")
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(a.folder, "r.txt"), "rb") as f:
            actifs = f.read().decode("cp1252")
        for name in ("Courses", "Bureau", "Idées"):
            self.assertIn(f'="{name}"', actifs)

    def test_the_tray_submenu_closes_an_open_post_it(self):
        a = self.post_it_host(["Courses"], ["Courses"])
        self.start(a)
        self.assertTrue(wait_until(lambda: any(w.name == WINDOW for w in a.windows()), 10.0))
        a.click_menu("Courses")
        self.assertTrue(wait_until(lambda: not any(w.name == WINDOW for w in a.windows()), 10.0), a.windows())
        self.assertEqual([(m.text, m.checked) for m in a.menu() if m.text == "Courses"], [("Courses", False)])


def lan_key(name):
    """The file name a post-it's name gives: ASCII letters kept, blanks to "_", else dropped."""
    kept = "".join(c if ("a" <= c.lower() <= "z") else "_" if c == " " else "" for c in name)
    return kept or "Generique"


if __name__ == "__main__":
    lan.run(__doc__)
