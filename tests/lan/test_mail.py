"""The mail watcher on a real Bavardin process, against a real Dovecot server on a machine of its
own on the test LAN, driven through the program's test driver as a person would.

Usage: python3 test_mail.py --bin BUILD/bin [unittest options]
Needs root (network namespaces, and Dovecot drops its privileges to nobody); without it, or
without Dovecot or openssl, the suite reports a skip (exit code 77).
"""

import os
import stat
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lan  # noqa: E402
from dovecot import (ATTACHMENT, KEY, MAIL_WITH_ATTACHMENT, SERVER, Dovecot, set_accounts,  # noqa: E402
                     simple_mail)
from lan import wait_until  # noqa: E402

WINDOW = "Form_MessageriePop"


class MailTestCase(lan.LanTestCase):
    def setUp(self):
        super().setUp()
        self.server = self.lan.add_server(SERVER)
        self.dovecot = Dovecot(self.server)
        self.addCleanup(self.dovecot.close)

    def mail_host(self, accounts, current=0, every=None, trusted=True):
        """A host with these accounts (label, host, port, user, password), the current one
        chosen; checking every `every` minutes when given."""
        h = self.host("PosteA", "Alice")
        set_accounts(h, accounts, current, every)
        if trusted:
            h.trust(self.dovecot.authority)
        return h

    def entries(self, host, operation="POP.Connect"):
        return [line for line in host.anomalies.splitlines() if "Messagerie POP" in line and operation in line]

    def check(self, host, label):
        """Chooses an account in the e-mail submenu: it becomes current and is checked."""
        host.click_menu(label)

    def rows(self, host):
        return [r[3:] for r in host.read(WINDOW, "ListView_Entete")]

    def open_mailbox(self, host, count):
        """Waits for the mail notification, then double-clicks the tray as a person does."""
        self.assertTrue(wait_until(lambda: host.alerts()["texte"] == f"{count} mails", 15.0), host.alerts())
        host.request("double-clic")
        host.wait_shown(WINDOW)
        self.assertTrue(wait_until(lambda: len(self.rows(host)) == count, 5.0), self.rows(host))


class Checks(MailTestCase):
    def test_the_periodic_check_announces_three_mails(self):
        self.dovecot.add_user("alice", "secret", [simple_mail(1), simple_mail(2), MAIL_WITH_ATTACHMENT])
        self.dovecot.start()
        a = self.mail_host([("Maison", SERVER, 110, "alice", "secret")], every=1)
        self.start(a)
        self.assertEqual([m.text for m in a.menu() if m.name == "PopupMenu_Courrier"], ["EMail (Maison) : 1 mn"])
        with lan.PingProbe(a) as probe:
            # The first check comes one minute after the start, with nothing clicked.
            self.assertTrue(wait_until(lambda: a.alerts()["texte"] == "3 mails", 75.0), a.alerts())
        self.assertEqual(a.alerts()["etat"], "3")  # the mail notification
        self.assertEqual(probe.slower_than(1.0), [])
        self.assertEqual(self.dovecot.logins(), [("alice", True)])  # STLS, since the server offers it
        self.assertEqual(self.entries(a), [])

    def test_each_failure_logs_once_and_the_program_stays_responsive(self):
        self.dovecot.add_user("alice", "secret", [simple_mail(1)])
        self.dovecot.start()
        self.server.listen(2110)  # takes the connection and never says a word
        accounts = [("Faux", SERVER, 110, "alice", "pas le bon"),
                    ("Ferme", SERVER, 111, "alice", "secret"),
                    ("Muet", SERVER, 2110, "alice", "secret")]
        a = self.mail_host(accounts)
        self.start(a)
        idle = a.alerts()["icone"]
        with lan.PingProbe(a) as probe:
            for n, (label, *_rest) in enumerate(accounts, 1):
                self.check(a, label)
                # The silent server is given up after the reply time-out (30 s).
                self.assertTrue(wait_until(lambda: len(self.entries(a)) == n, 45.0), (label, a.anomalies))
                self.assertTrue(wait_until(lambda: a.alerts()["icone"] == idle, 5.0), (label, a.alerts()))
        self.assertEqual(probe.slower_than(1.0), [])
        self.assertEqual(len(self.entries(a)), 3, a.anomalies)
        self.assertEqual(a.alerts()["texte"], "")
        self.assertEqual(self.dovecot.logins(), [])

    def test_all_accounts_are_checked_in_order_then_the_current_one_comes_back(self):
        self.dovecot.add_user("alice", "a1", [simple_mail(1)])
        self.dovecot.add_user("bruno", "b2", [simple_mail(1), simple_mail(2)])
        self.dovecot.add_user("chloe", "c3", [])
        self.dovecot.start()
        accounts = [("Alice", SERVER, 110, "alice", "a1"), ("Bruno", SERVER, 110, "bruno", "b2"),
                    ("Chloe", SERVER, 110, "chloe", "c3")]
        a = self.mail_host(accounts, current=1)
        self.start(a)
        a.click_menu("Tous les comptes")
        self.assertTrue(wait_until(lambda: a.alerts()["texte"] == "3 mails", 20.0), a.alerts())
        self.assertEqual(a.alerts()["etat"], "5")  # the all-accounts notification
        self.assertEqual([u for u, _tls in self.dovecot.logins()], ["alice", "bruno", "chloe"])
        self.assertTrue(wait_until(
            lambda: [m.text for m in a.menu() if m.checked and m.depth == 1] == ["Bruno"], 5.0), a.menu())
        done = a.run(os.path.join(self.lan.bindir, "BavardinReg"), "get", KEY + "\\Initial", "Edit_NomUtilisateur")
        self.assertEqual(done.stdout.decode().strip(), "bruno")


class Mailbox(MailTestCase):
    def test_deleting_two_rows_removes_exactly_those_messages(self):
        self.dovecot.add_user("alice", "secret", [simple_mail(1), simple_mail(2), simple_mail(3)])
        self.dovecot.start()
        a = self.mail_host([("Maison", SERVER, 110, "alice", "secret")])
        self.start(a)
        self.check(a, "Maison")
        self.open_mailbox(a, 3)
        self.assertEqual([r[1] for r in self.rows(a)], ["essai 1", "essai 2", "essai 3"])
        a.request("selectionner", WINDOW, "ListView_Entete", "0")
        a.request("selectionner", WINDOW, "ListView_Entete", "2", "ajouter")
        self.assertTrue(wait_until(lambda: [r[0] for r in a.read(WINDOW, "ListView_Entete")] == ["-", "-", "-"]
                                   and [r[1] for r in a.read(WINDOW, "ListView_Entete")] == ["1", "0", "1"], 5.0),
                        a.read(WINDOW, "ListView_Entete"))
        a.request("cliquer", WINDOW, "Button_SupprimerMail")
        self.assertTrue(wait_until(lambda: len(self.dovecot.messages("alice")) == 1, 10.0))
        self.assertIn(b"Subject: essai 2", self.dovecot.messages("alice")[0])
        self.assertTrue(wait_until(lambda: [r[1] for r in self.rows(a)] == ["essai 2"], 5.0), self.rows(a))

    def test_an_attachment_opens_through_the_desktop_with_its_decoded_bytes(self):
        self.dovecot.add_user("alice", "secret", [simple_mail(1), MAIL_WITH_ATTACHMENT])
        self.dovecot.start()
        a = self.mail_host([("Maison", SERVER, 110, "alice", "secret")])
        tools = os.path.join(a.folder, "outils")
        os.makedirs(tools)
        record = os.path.join(a.folder, "ouvert")
        # The desktop's "open", recorded: the name it was given, then a copy of what it held.
        with open(os.path.join(tools, "xdg-open"), "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" > "{record}.nom"\n'
                    f'cat "$1" > "{record}.tmp" && mv "{record}.tmp" "{record}.octets"\n')
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)
        a.path_prefix = [tools]
        self.start(a)
        self.check(a, "Maison")
        self.open_mailbox(a, 2)
        a.request("selectionner", WINDOW, "ListView_Entete", "1")
        self.assertTrue(wait_until(lambda: a.read(WINDOW, "Edit_SUJET") == [["pj"]], 10.0))
        self.assertEqual(a.read(WINDOW, "Edit_FROM"), [["Léa"]])
        self.assertEqual([r[3] for r in a.read(WINDOW, "ListView_FichierAttache")], [".._.._donnees.bin"])
        a.request("double-clic", WINDOW, "ListView_FichierAttache", ".._.._donnees.bin")
        self.assertTrue(wait_until(lambda: os.path.exists(record + ".octets"), 10.0))
        with open(record + ".nom") as f:
            opened = f.read().strip()
        with open(record + ".octets", "rb") as f:
            self.assertEqual(f.read(), ATTACHMENT)
        self.assertEqual(os.path.basename(opened), ".._.._donnees.bin")
        # Saved in the program's own temporary folder, readable by its owner only.
        self.assertEqual(stat.S_IMODE(os.stat(opened).st_mode), 0o600)
        self.assertIn(os.sep + "Bavardin" + os.sep, opened)


class Security(MailTestCase):
    def test_trusted_pop3s_and_stls_accounts_both_work(self):
        self.dovecot.add_user("alice", "a1", [simple_mail(1)])
        self.dovecot.add_user("bruno", "b2", [simple_mail(1), simple_mail(2)])
        self.dovecot.start()
        accounts = [("Chiffre", SERVER, 995, "alice", "a1"), ("Stls", SERVER, 110, "bruno", "b2")]
        a = self.mail_host(accounts)
        self.start(a)
        a.click_menu("Tous les comptes")
        self.assertTrue(wait_until(lambda: a.alerts()["texte"] == "3 mails", 20.0), (a.alerts(), a.anomalies))
        self.assertEqual(self.dovecot.logins(), [("alice", True), ("bruno", True)])
        self.assertEqual(self.entries(a), [])

    def test_an_untrusted_certificate_is_refused_and_logged(self):
        self.dovecot.add_user("alice", "secret", [simple_mail(1)])
        self.dovecot.start()
        accounts = [("Chiffre", SERVER, 995, "alice", "secret"), ("Stls", SERVER, 110, "alice", "secret")]
        a = self.mail_host(accounts, trusted=False)
        self.start(a)
        idle = a.alerts()["icone"]
        for n, (label, *_rest) in enumerate(accounts, 1):
            self.check(a, label)
            self.assertTrue(wait_until(lambda: len(self.entries(a)) == n, 15.0), a.anomalies)
            self.assertTrue(wait_until(lambda: a.alerts()["icone"] == idle, 5.0), a.alerts())
        self.assertTrue(all("connexion chiffrée" in e for e in self.entries(a)), self.entries(a))
        self.assertEqual(self.dovecot.logins(), [])  # the password never went
        self.assertEqual(a.alerts()["texte"], "")


if __name__ == "__main__":
    lan.run(__doc__, needs=("dovecot", "openssl"))
