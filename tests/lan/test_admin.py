"""The tray menu's configuration and administrator commands on real Bavardin processes on a LAN
of their own, driven through each instance's test driver as a person would, with a protocol peer
that checks the bytes on the wire.

Usage: python3 test_admin.py --bin BUILD/bin [unittest options]
Needs root (network namespaces); without it the suite reports a skip (exit code 77).
"""

import os
import re
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lan  # noqa: E402
from lan import datagram, decode, frame, wait_until  # noqa: E402

ADMIN = [("Administrateur_systeme", "dword", 1)]
SETTINGS_KEY = r"HKEY_CURRENT_USER\Software\Quidam\Bavardin"


class AdminTestCase(lan.LanTestCase):
    def sent(self, host, text, since=None):
        """The datagrams from host equal to text."""
        return [d for d in self.peer.datagrams(host.address, since) if d == datagram(*text.split(","))]

    def wait_sent(self, host, text, timeout=5.0):
        ok = wait_until(lambda: self.sent(host, text), timeout)
        self.assertTrue(ok, f"{text!r} not sent by {host.name}: {self.peer.datagrams(host.address)}")

    def export(self, host, path):
        """The settings tree as BavardinReg exports it."""
        done = host.run(os.path.join(self.lan.bindir, "BavardinReg"), "export", path, SETTINGS_KEY)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(path, "rb") as f:
            return f.read()


class Orders(AdminTestCase):
    def test_kicking_a_machine_out_by_name_and_cancelled(self):
        a = self.host("PosteA", "Alice", settings=ADMIN)
        b = self.host("PosteB", "Bruno")
        self.start(a, b)
        a.click_menu("_PopupMenu_Virerquelquun")
        a.wait_box("Entrez le nom de la machine")
        a.dialog("OK", "posteb")  # the name's case does not matter
        self.wait_sent(a, "QUITTER,posteb,CHEF,0")
        self.assertEqual(b.wait_exit(20.0), 0, b.log())
        self.assertTrue(wait_until(lambda: a.names() == ["PosteA"], 5.0), a.names())

        # Cancelled, the box gives its default, a name nobody bears.
        a.click_menu("_PopupMenu_Virerquelquun")
        a.wait_box("Entrez le nom de la machine")
        a.dialog("Cancel")
        self.wait_sent(a, "QUITTER,PC-,CHEF,0")
        time.sleep(0.5)
        self.assertTrue(a.alive())

    def test_emptying_the_caches_removes_every_stored_message_file_and_nothing_else(self):
        a = self.host("PosteA", "Alice", settings=ADMIN)
        b = self.host("PosteB", "Bruno")
        self.start(a, b)
        for h in (a, b):
            self.peer.send_frame(h.address, frame("Pair", "pair", "à effacer"))
            self.assertTrue(wait_until(lambda: h.message_numbers() == [0], 10.0), h.log())
            with open(os.path.join(h.chat_folder, "garder.txt"), "w") as f:
                f.write("autre chose")
        a.click_menu("_Viderlescachesdesmessages1")
        for h in (a, b):
            self.assertTrue(wait_until(lambda: h.message_numbers() == [], 10.0), h.name)
            self.assertIn("garder.txt", os.listdir(h.chat_folder))
            self.assertTrue(h.alive())

    def test_the_anonymous_message_is_the_exact_frame(self):
        a = self.host("PosteA", "Alice", settings=ADMIN)
        self.start(a)
        self.peer.listen_messages()
        self.peer.send(datagram("BIENVENUE", "pair", "Pair", "0"))
        self.assertTrue(wait_until(lambda: "pair" in a.names(), 5.0))
        a.click_menu("Envoyerunmessageanonyme1")
        for prompt, text in (("De quelle machine ecrivez vous ?", "PC-FANTOME"),
                             ("Qui voulez-vous être ?", "Zorro"),
                             ("Quel est votre message ?", "Coucou, c'est moi"),
                             ("A qui voulez-vous le faire parvenir ?", "pair")):
            a.wait_box(prompt)
            a.dialog("OK", text)
        self.assertTrue(wait_until(lambda: self.peer.frames(a.address), 10.0), a.log())
        lines = decode(self.peer.frames(a.address)[0]).split("\r\n")
        self.assertEqual(lines[:3], ["Zorro", "PC-FANTOME", "-" * 58])
        self.assertEqual(lines[3:5], ["Le nom de la machine n'est pas référencé : PC-FANTOME",
                                      "Le nom de l'envoyeur n'est pas référencé : Zorro"])
        self.assertRegex(lines[5], r"^Le \S+ à \d{1,2}:\d{2}:\d{2}$")
        self.assertEqual(lines[6:], ["-" * 58, "", "Coucou, c'est moi", ""])

    def test_refreshing_says_goodbye_then_hello_two_seconds_later(self):
        a = self.host("PosteA", "Alice")
        self.start(a)
        since = time.monotonic()
        a.click_menu("PopupMenu_Actualiserlesconnects")

        # The start's own announcement may still be read after `since` on a loaded machine:
        # the hello that counts is the first one after the goodbye.
        def bye_then_hello():
            records = [(t, d.split(b",")[0]) for t, _s, d in self.peer.records(a.address, since)]
            bye = next((t for t, w in records if w == b"DECONNEXION"), None)
            hello = next((t for t, w in records if w == b"CONNEXION" and bye is not None and t > bye), None)
            return (bye, hello) if hello is not None else None
        self.assertTrue(wait_until(bye_then_hello, 10.0), self.peer.datagrams(a.address, since))
        bye, hello = bye_then_hello()
        self.assertGreaterEqual(hello - bye, 1.95)
        self.assertTrue(wait_until(lambda: a.names() == ["PosteA"], 5.0))


class ErrorLog(AdminTestCase):
    def test_the_log_opens_with_the_desktop_and_empties_after_the_question(self):
        a = self.host("PosteA", "Alice")
        tools = os.path.join(a.folder, "outils")
        os.makedirs(tools)
        record = os.path.join(a.folder, "xdg-open.txt")
        with open(os.path.join(tools, "xdg-open"), "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{record}"\n')
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)
        a.path_prefix = [tools]
        self.start(a)
        log = os.path.join(a.bin, "Anomalies.log")
        if os.path.exists(log):
            os.remove(log)
        a.click_menu("OuvrirleLogerror1")
        time.sleep(0.5)
        self.assertFalse(os.path.exists(record), "nothing to open")
        with open(log, "w") as f:
            f.write("une anomalie\r\n")
        a.click_menu("OuvrirleLogerror1")
        self.assertTrue(wait_until(lambda: os.path.exists(record), 5.0))
        with open(record) as f:
            self.assertEqual(f.read(), log + "\n")

        question = "Cette action effacera tous les messages d'anomalies.\nVoulez-vous continuer ?"
        a.click_menu("Effacerlesmessagesdesanomalies1")
        a.wait_box(question)
        a.dialog("No")
        time.sleep(0.3)
        self.assertEqual(os.path.getsize(log), 14)
        a.click_menu("Effacerlesmessagesdesanomalies1")
        a.wait_box(question)
        a.dialog("Yes")
        self.assertTrue(wait_until(lambda: os.path.getsize(log) == 0, 5.0))


class Data(AdminTestCase):
    def test_export_equals_the_tool_and_import_restores_refusing_bad_files(self):
        a = self.host("PosteA", "Alice", icon="5")
        folder = os.path.join(a.folder, "sauvegardes")
        os.makedirs(folder)
        a.set("Repertoire_IMPORT_EXPORT", "sz", folder + "/")
        a.set("0", "sz", "Courses", key=SETTINGS_KEY + r"\PostIt\Liste")  # a list travels too
        self.start(a)
        reference = self.export(a, os.path.join(a.folder, "reference.txt"))

        saved = os.path.join(folder, "tout.BavardinSave")
        a.click_menu("PopupMenu_Exporter")
        a.wait_shown("_BoiteExport")
        a.dialog("Save", saved)
        self.assertTrue(wait_until(lambda: os.path.exists(saved), 5.0))
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), reference)
        self.assertEqual(os.stat(saved).st_mode & 0o777, 0o600)

        a.set("SurnomUtilisateur", "sz", "Quelqu'un d'autre")
        a.set("Nouveau", "sz", "venu après")
        a.click_menu("PopupMenu_Importer")
        a.wait_shown("_BoiteImport")
        a.dialog("Open", saved)
        self.assertTrue(wait_until(lambda: self.export(a, os.path.join(a.folder, "apres.txt")) == reference, 5.0))

        bad = os.path.join(folder, "faux.BavardinSave")
        with open(bad, "wb") as f:
            f.write(b"[HKEY_CURRENT_USER\\Software]\r\n\"x\"=\"y\"\r\n")
        a.set("SurnomUtilisateur", "sz", "Gardé")
        kept = self.export(a, os.path.join(a.folder, "avant-refus.txt"))
        a.click_menu("PopupMenu_Importer")
        a.wait_shown("_BoiteImport")
        a.dialog("Open", bad)
        a.wait_shown("_BoiteImportRefuse")
        box = next(w for w in a.windows() if w.name == "_BoiteImportRefuse")
        self.assertTrue(box.text.startswith(f"Le fichier {bad} n'est pas une sauvegarde"), box.text)
        self.assertEqual(self.export(a, os.path.join(a.folder, "apres-refus.txt")), kept)


if __name__ == "__main__":
    lan.run(__doc__)
