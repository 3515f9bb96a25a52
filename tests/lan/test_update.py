"""Self-update of real Bavardin processes on a LAN of their own: the check at start, the
network-wide order, and a copy that cannot be installed, with the real updater BavardinMAJ.

Usage: python3 test_update.py --bin BUILD/bin [unittest options]
Needs root (network namespaces); without it the suite reports a skip (exit code 77).
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lan  # noqa: E402
from lan import frame, versioned_copy, wait_until  # noqa: E402

NEW = "2.6.1.1"


class Update(lan.LanTestCase):
    def setUp(self):
        super().setUp()
        if not os.path.exists(os.path.join(self.lan.bindir, lan.UPDATER)):
            self.skipTest("the build has no updater")
        self.folder = os.path.join(self.lan.root, "maj")
        os.makedirs(self.folder)
        self.copy = os.path.join(self.folder, "Bavardin")

    def updatable(self, name, nickname, check, **options):
        settings = [("CheckBox_MAJ", "dword", 1 if check else 0), ("Edit_RepertoireMAJ", "sz", self.folder)]
        return self.host(name, nickname, settings=settings + options.pop("settings", []), **options)

    @staticmethod
    def version(host):
        about = next(i for i in host.menu() if i.name == "_PopupMenu_Apropos")
        return about.text.rsplit(" V", 1)[-1]

    def wait_restarted(self, host, version):
        self.assertTrue(host.wait_answering(60.0), f"{host.name} did not come back:\n{host.log()}\n{host.anomalies}")
        self.assertEqual(self.version(host), version)

    def test_a_different_copy_at_start_hands_over_and_the_updater_installs_it(self):
        versioned_copy(os.path.join(self.lan.bindir, "Bavardin"), self.copy, NEW)
        a = self.updatable("PosteA", "Alice", True)
        a.start()
        self.assertEqual(a.wait_exit(20.0), 1, a.log())
        self.wait_restarted(a, NEW)
        with open(a.program, "rb") as mine, open(self.copy, "rb") as theirs:
            self.assertTrue(mine.read() == theirs.read(), "the program is the copy, byte for byte")
        self.assertEqual([n for n in os.listdir(a.bin) if n.startswith(".Bavardin")], [])
        # The same version now: no second hand-over.
        time.sleep(2.0)
        self.assertIsNotNone(a.ping(2.0))
        self.assertEqual(a.anomalies, "")

    def test_the_network_order_restarts_every_host_on_the_copy_with_its_messages(self):
        a = self.updatable("PosteA", "Alice", False, settings=[("Administrateur_systeme", "dword", 1)])
        b = self.updatable("PosteB", "Bruno", False)
        for h in (a, b):
            h.start()
            h.wait_ready()
        self.assertTrue(wait_until(lambda: sorted(b.names()) == ["PosteA", "PosteB"], 10.0))
        self.peer.send_frame(b.address, frame("Pair", "pair", "gardé pendant la mise à jour"))
        self.assertTrue(wait_until(lambda: b.message_numbers() == [0], 10.0))
        versioned_copy(os.path.join(self.lan.bindir, "Bavardin"), self.copy, NEW)
        a.click_menu("_PopupMenu_ForcerMAJ")
        for h in (a, b):
            self.assertEqual(h.wait_exit(20.0), 0, h.log())
        for h in (a, b):
            self.wait_restarted(h, NEW)
        self.assertEqual(b.message_numbers(), [0])
        self.assertEqual(len(b.read("Form_chat", "TreeView_MessageRecu")), 1)

    def test_a_copy_that_cannot_be_installed_leaves_the_old_program_logged_and_no_loop(self):
        with open(self.copy, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(self.copy, 0o755)
        a = self.updatable("PosteA", "Alice", True)
        with open(a.program, "rb") as f:
            before = f.read()
        a.start()
        self.assertEqual(a.wait_exit(20.0), 1, a.log())
        self.wait_restarted(a, "2.6.1.0")
        with open(a.program, "rb") as f:
            self.assertTrue(f.read() == before, "the old program stays")
        self.assertIn("enregistrement de version", a.anomalies)
        entries = a.anomalies.count("*" * 59)
        time.sleep(3.0)
        self.assertIsNotNone(a.ping(2.0))
        self.assertEqual(a.anomalies.count("*" * 59), entries, "no second hand-over")


if __name__ == "__main__":
    lan.run(__doc__)
