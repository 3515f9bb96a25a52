"""The phone directory on a real Bavardin process on a LAN of its own, driven through the test
driver as a person would: entries typed in the window are kept when the program ends with the
window still open, by the tray's "Quitter" or by a SIGTERM.

Usage: python3 test_telephone.py --bin BUILD/bin [unittest options]
Needs root (network namespaces); without it the suite reports a skip (exit code 77).
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lan  # noqa: E402
from lan import wait_until  # noqa: E402

KEY = r"HKEY_CURRENT_USER\Software\Quidam\Bavardin"
WINDOW = "Form_Telephone"


class Directory(lan.LanTestCase):
    def names(self, host):
        """The private names as the store holds them."""
        path = os.path.join(host.folder, "telephone.txt")
        done = host.run(os.path.join(self.lan.bindir, "BavardinReg"), "export", path, KEY + "\\Telephone\\Nom")
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(path, "rb") as f:
            return [line.split(b"=", 1)[1].strip(b'"').decode("cp1252")
                    for line in f.read().splitlines() if line.startswith(b'"')]

    def add(self, host, name, number):
        # Typed and added as a person does; the driver runs the requests in order.
        host.request("saisir", WINDOW, "Edit_Nom", name)
        host.request("saisir", WINDOW, "Edit_Numero", number)
        host.request("cliquer", WINDOW, "Button_TelephoneAjouter")

    def open_and_add(self):
        a = self.host("PosteA", "Alice")
        self.start(a)
        a.click_menu("PopupMenu_Telephone")
        a.wait_shown(WINDOW)
        self.add(a, "Écrivain", "01 02 03 04 05")
        self.add(a, "Dupont", "06 07 08 09 10")
        a.request("selectionner", WINDOW, "TabControl_Telephone", "Tous")
        self.assertTrue(wait_until(lambda: [r[3] for r in a.read(WINDOW, "ListView_telephone")] ==
                                   ["Dupont", "Écrivain"], 5.0), a.read(WINDOW, "ListView_telephone"))
        return a

    def test_quitting_from_the_tray_with_the_window_open_keeps_the_edits(self):
        a = self.open_and_add()
        a.click_menu("PopupMenu_Quitter")
        self.assertTrue(wait_until(lambda: a.process.poll() is not None, 15.0))
        self.assertEqual(a.process.returncode, 0)
        self.assertEqual(sorted(self.names(a)), ["Dupont", "Écrivain"])

    def test_a_sigterm_with_the_window_open_keeps_the_edits(self):
        a = self.open_and_add()
        self.assertEqual(a.stop(), 0)
        self.assertEqual(sorted(self.names(a)), ["Dupont", "Écrivain"])

if __name__ == "__main__":
    lan.run(__doc__)
