"""The forum between real Bavardin processes on a LAN of their own, driven through each
instance's test driver as a person would, with a protocol peer that takes part as "Pair".

Usage: python3 test_forum.py --bin BUILD/bin [unittest options]
Needs root (network namespaces); without it the suite reports a skip (exit code 77).
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lan  # noqa: E402
from lan import datagram, wait_until  # noqa: E402


class Forum(lan.LanTestCase):
    def start(self, *hosts):
        for h in hosts:
            h.start()
            h.wait_ready()

    @staticmethod
    def texts(host, control):
        """The captions of a forum list, in order."""
        return [fields[-1] for fields in host.read("Form_Forum", control)]

    def from_host(self, host, word, since):
        return [d for d in self.peer.datagrams(host.address, since) if d.split(b",")[1:2] == [word]]

    def test_two_hosts_and_a_peer_share_lines_and_participants(self):
        a = self.host("PosteA", "Alice", icon="4")
        b = self.host("PosteB", "Bruno")
        self.start(a, b)
        since = time.monotonic()
        a.click_menu("PopupMenu_Forum")
        a.wait_shown("Form_Forum")
        self.assertTrue(wait_until(lambda: self.from_host(a, b"BONJOUR", since), 5.0))
        self.assertEqual(self.from_host(a, b"BONJOUR", since)[0], datagram("FORUM : Alice", "BONJOUR", "Alice", "4"))
        b.click_menu("PopupMenu_Forum")
        b.wait_shown("Form_Forum")
        both = ["Alice", "Bruno"]
        for h in (a, b):
            self.assertTrue(wait_until(lambda: sorted(self.texts(h, "lv_Blaireaux")) == both, 5.0),
                            self.texts(h, "lv_Blaireaux"))
        # A second opening does not make a second window.
        a.click_menu("PopupMenu_Forum")
        self.assertEqual(len([w for w in a.windows() if w.name == "Form_Forum"]), 1)

        # The peer greets: every open forum answers, and lists it.
        since = time.monotonic()
        self.peer.send(datagram("FORUM : Pair", "BONJOUR", "Pair", "9"))
        for h in (a, b):
            self.assertTrue(wait_until(lambda: self.from_host(h, b"BIENVENUE", since), 5.0), h.name)
            self.assertTrue(wait_until(lambda: "Pair" in self.texts(h, "lv_Blaireaux"), 5.0))
            self.assertIn("<<<  Connexion de Pair  >>>", self.texts(h, "lv_Forum"))

        # A line of 101 characters typed with a comma leaves as 100, the comma a blank.
        typed = "x," + "y" * 99
        a.request("saisir", "Form_Forum", "Edit_LeMessage", typed)
        a.keys("Form_Forum", "Edit_LeMessage", "Return")
        line = "x " + "y" * 98
        self.assertIn(a.read("Form_Forum", "Edit_LeMessage"), ([], [[""]]))
        self.assertTrue(wait_until(lambda: datagram("FORUM : " + line, "PosteA", "Alice", "4")
                                   in self.peer.datagrams(a.address), 5.0))
        for h in (a, b):
            self.assertTrue(wait_until(lambda: self.texts(h, "lv_Forum")[-1:] == ["Alice : " + line], 5.0),
                            self.texts(h, "lv_Forum"))
        self.peer.send(datagram("FORUM : salut tout le monde", "pair", "Pair", "9"))
        for h in (a, b):
            self.assertTrue(wait_until(lambda: self.texts(h, "lv_Forum")[-1:] == ["Pair : salut tout le monde"], 5.0))

        # B leaves: goodbye, and its forum no longer answers greetings.
        b.request("cliquer", "Form_Forum", "Button_Fermer")
        self.assertTrue(wait_until(lambda: self.texts(a, "lv_Blaireaux") == ["Alice", "Pair"], 5.0),
                        self.texts(a, "lv_Blaireaux"))
        self.assertIn("<<<  Déconnexion de Bruno  >>>", self.texts(a, "lv_Forum"))
        since = time.monotonic()
        self.peer.send(datagram("FORUM : Zoé", "BONJOUR", "Zoé", "2"))
        self.assertTrue(wait_until(lambda: self.from_host(a, b"BIENVENUE", since), 5.0))
        time.sleep(0.5)
        self.assertEqual(self.from_host(b, b"BIENVENUE", since), [])
        self.assertTrue(b.alive())


if __name__ == "__main__":
    lan.run(__doc__)
