"""The preferences dialog on real Bavardin processes on a LAN of their own, driven through each
instance's test driver as a person would, with a protocol peer that checks the bytes on the wire.

Usage: python3 test_preferences.py --bin BUILD/bin [unittest options]
Needs root (network namespaces); without it the suite reports a skip (exit code 77).
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lan  # noqa: E402
from lan import datagram, wait_until  # noqa: E402

SETTINGS_KEY = r"HKEY_CURRENT_USER\Software\Quidam\Bavardin"
DIALOG = "Form_Preferences"


class PreferencesTestCase(lan.LanTestCase):
    def export(self, host, name):
        """The settings tree as BavardinReg exports it."""
        path = os.path.join(host.folder, name)
        done = host.run(os.path.join(self.lan.bindir, "BavardinReg"), "export", path, SETTINGS_KEY)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(path, "rb") as f:
            return f.read()

    def open_dialog(self, host):
        host.click_menu("PopupMenu_Panneaudeconfiguration")
        host.wait_shown(DIALOG)

    def page(self, host, caption):
        host.request("selectionner", DIALOG, "PageControl_Preferences", caption)

    def press(self, host, button):
        host.request("cliquer", DIALOG, button)
        self.assertTrue(wait_until(lambda: not host.shown(DIALOG), 5.0), host.windows())


class Preferences(PreferencesTestCase):
    def test_ok_announces_the_new_icon_under_the_old_nickname_then_stores_the_nickname(self):
        a = self.host("PosteA", "Alice")
        b = self.host("PosteB", "Bruno")
        self.start(a, b)
        self.open_dialog(a)
        self.page(a, "Icone et langage")
        a.request("saisir", DIALOG, "Edit_Surnom", "Alice Martin 2")
        a.request("selectionner", DIALOG, "ListView_Personnage", "5")  # the fifth offered: picture 7
        self.press(a, "Button_OK")

        expected = datagram("ICONE", "PosteA", "Alice", "7")
        self.assertTrue(wait_until(lambda: expected in self.peer.datagrams(a.address), 5.0),
                        self.peer.datagrams(a.address))
        icons = [d for d in self.peer.datagrams(a.address) if d.startswith(b"ICONE")]
        self.assertEqual(icons, [expected])
        self.assertTrue(wait_until(lambda: getattr(b.entry("PosteA"), "icon", None) == "7", 5.0), b.table())
        settings = self.export(a, "apres.txt")
        self.assertIn(b'"SurnomUtilisateur"="Alice_Martin_"', settings)
        self.assertIn(b'"ChoixPersonnage"="7"', settings)

    def test_cancel_and_the_close_box_write_nothing(self):
        a = self.host("PosteA", "Alice")
        self.start(a)
        # A first opening leaves the dialog's own place in the settings, as every close does.
        self.open_dialog(a)
        self.press(a, "Button_Annuler")
        before = self.export(a, "avant.txt")

        self.open_dialog(a)
        self.page(a, "Icone et langage")
        a.request("saisir", DIALOG, "Edit_Surnom", "Quelqu'un d'autre")
        a.request("selectionner", DIALOG, "ListView_Personnage", "12")
        self.page(a, "Courrier électronique")
        a.request("saisir", DIALOG, "Edit_LibelleCompte", "Maison")
        a.request("cliquer", DIALOG, "eb_Ajouter")
        a.request("cliquer", DIALOG, "CheckBox_FrequenceVerification")
        a.request("saisir", DIALOG, "Edit_MessagerieTemps", "15")
        self.page(a, "Post-It")
        a.request("saisir", DIALOG, "Edit_NomPostIt", "Courses")
        a.request("cliquer", DIALOG, "EncartaButton_AjouterPostIt")
        self.assertTrue(wait_until(lambda: a.read(DIALOG, "lv_Postit"), 5.0))
        self.press(a, "Button_Annuler")
        time.sleep(0.3)
        self.assertEqual(self.export(a, "apres.txt"), before)
        self.assertFalse([d for d in self.peer.datagrams(a.address) if d.startswith(b"ICONE")])

    def test_english_retitles_the_open_windows_and_the_tray_menu_at_once(self):
        a = self.host("PosteA", "Alice")
        self.start(a)
        a.click_menu("PopupMenu_Forum")
        a.wait_shown("Form_Forum")
        self.assertEqual(a.read("Form_Forum", "Button_Envoyer"), [["Envoyer"]])
        self.open_dialog(a)
        self.page(a, "Icone et langage")
        a.request("selectionner", DIALOG, "ListBox_langage", "Anglais")
        self.assertTrue(wait_until(lambda: a.read(DIALOG, "Edit_langage") == [["Anglais"]], 5.0))
        self.press(a, "Button_OK")

        self.assertEqual(a.read("Form_Forum", "Button_Envoyer"), [["Send"]])
        captions = {item.name: item.text for item in a.menu()}
        self.assertEqual(captions["PopupMenu_Quitter"], "Quit")
        self.assertEqual(captions["PopupMenu_Panneaudeconfiguration"], "Control panel...")
        self.assertIn(b'"Langage"="Anglais"', self.export(a, "apres.txt"))


if __name__ == "__main__":
    lan.run(__doc__)
