"""The installed Debian package on the test LAN: two machines run /usr/bin/Bavardin in place, as
an ordinary user (so /usr/bin is read-only to them and the ports need the package's capability),
driven through the test driver as a person would.

Usage: python3 test_paquet.py [unittest options]
Run by scripts/paquet.sh once the package is installed; needs root (network namespaces) and the
package installed, and reports a skip (exit code 77) without them.
"""

import os
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lan"))
import lan  # noqa: E402
from lan import decode, wait_until  # noqa: E402

SHARE = "/usr/share/bavardin"


def package_files():
    out = subprocess.run(["dpkg-query", "-L", "bavardin"], check=True, capture_output=True, text=True).stdout
    return {line for line in out.splitlines() if line.startswith("/usr/")}


def files_under(*folders):
    found = set()
    for folder in folders:
        for path, _, names in os.walk(folder):
            found.update(os.path.join(path, n) for n in names)
    return found


class InstalledPackage(lan.LanTestCase):
    bindir = "/usr/bin"

    def setUp(self):
        self.lan = lan.Lan(self.bindir, installed=True)
        self.addCleanup(self.lan.close)
        self.peer = self.lan.peer()

    def test_two_installed_instances_find_their_files_talk_and_write_only_in_the_users_folders(self):
        listed = package_files()
        shared_before = files_under(SHARE, "/usr/bin")
        a, b = self.host("PosteA", "Alice"), self.host("PosteB", "Bruno")
        # Each sees the other: both bound ports 776 and 777 as an ordinary user.
        self.start(a, b)
        for h in (a, b):
            self.assertIsNotNone(h.ping(2.0))
            # The tray icon is the idle one read from the share folder (0 would be the fallback).
            self.assertEqual(h.alerts()["icone"], "9", h.anomalies)
            items = {fields[1] for fields in h.menu()}
            self.assertLessEqual({"PopupMenu_Quitter", "PopupMenu_Forum", "PopupMenu_Panneaudeconfiguration"}, items)

        # The language list holds the English file installed in the share folder.
        a.click_menu("PopupMenu_Panneaudeconfiguration")
        a.wait_shown("Form_Preferences")
        a.request("selectionner", "Form_Preferences", "PageControl_Preferences", "Icone et langage")
        a.request("selectionner", "Form_Preferences", "ListBox_langage", "Anglais")
        self.assertTrue(wait_until(lambda: a.read("Form_Preferences", "Edit_langage") == [["Anglais"]], 5.0))
        a.request("cliquer", "Form_Preferences", "Button_Annuler")
        self.assertTrue(wait_until(lambda: not a.shown("Form_Preferences"), 5.0), a.windows())

        # A message from one installed instance to the other.
        a.click_menu("Bruno sur PosteB")
        a.wait_shown("Form_chat")
        a.request("saisir", "Form_chat", "RichEdit_ContenuMessage", "Bonjour depuis le paquet installé")
        a.request("cliquer", "Form_chat", "Button_ChatEnvoyer")
        self.assertTrue(wait_until(lambda: b.message_numbers() == [0], 10.0), b.log())
        self.assertIn("\\cf2 Bonjour depuis le paquet install\\'e9\\par", decode(b.message(0)))

        # Everything the program wrote lies in the user's folders (the messages are cleared at
        # the end, unless kept), and none of it in the package.
        written = files_under(a.home, b.home)
        for h in (a, b):
            self.assertEqual(h.stop(), 0, h.log())
        written |= files_under(a.home, b.home)
        self.assertIn(os.path.join(a.home, ".config", "Quidam", "registre.sqlite"), written)
        self.assertTrue(any(p.startswith(b.bin) for p in written), sorted(written))
        self.assertEqual(written & listed, set())
        self.assertEqual(files_under(SHARE, "/usr/bin"), shared_before)
        verify = subprocess.run(["dpkg", "--verify", "bavardin"], capture_output=True, text=True)
        self.assertEqual((verify.returncode, verify.stdout), (0, ""))


def main():
    reason = lan.can_build_lan()
    if not reason and subprocess.run(["dpkg-query", "-W", "bavardin"], capture_output=True).returncode != 0:
        reason = "the bavardin package is not installed"
    if reason:
        print(f"skipped: {reason}")
        sys.exit(77)
    lan.install_cleanup()
    lan.sweep_orphans()
    unittest.main(verbosity=2)


if __name__ == "__main__":
    main()
