"""Messages between real Bavardin processes on a LAN of their own, driven through each instance's
test driver as a person would, with a protocol peer that sends raw frames and receives them as
the machine "pair".

Usage: python3 test_messages.py --bin BUILD/bin [unittest options]
Needs root (network namespaces); without it the suite reports a skip (exit code 77).
"""

import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lan  # noqa: E402
from lan import datagram, decode, frame, wait_until  # noqa: E402

DASHES = "-" * 57


class MessageTestCase(lan.LanTestCase):
    def compose(self, sender, to, text):
        """Opens the composer from the tray menu's entry of `to` and types the text."""
        sender.click_menu(f"{to.nickname} sur {to.name}")
        sender.wait_shown("Form_chat")
        sender.request("saisir", "Form_chat", "RichEdit_ContenuMessage", text)

    def send(self, sender):
        sender.request("cliquer", "Form_chat", "Button_ChatEnvoyer")

    def wait_messages(self, host, count, timeout=10.0):
        ok = wait_until(lambda: len(host.message_numbers()) >= count, timeout)
        self.assertTrue(ok, f"{host.name} holds {host.message_numbers()}:\n{host.log()}")

    def body_lines(self, host, number):
        return decode(host.message(number)).split("\r\n")

    def peer_is(self, *hosts):
        """The peer announces itself as the machine "pair" and listens on the message port."""
        self.peer.listen_messages()
        self.peer.send(datagram("BIENVENUE", "pair", "Pair", "0"))
        for h in hosts:
            self.assertTrue(wait_until(lambda: "pair" in h.names(), 5.0))


class Sending(MessageTestCase):
    def test_a_formatted_message_arrives_filed_notified_and_rendered_alike(self):
        a, b = self.host("PosteA", "Alice"), self.host("PosteB", "Bruno")
        self.start(a, b)
        self.compose(a, b, "Bonjour Bruno, voir exemple.fr")
        edit = ("Form_chat", "RichEdit_ContenuMessage")
        # "Bruno" in bold, "Bonjour" in red, "exemple.fr" a link: selected with the keyboard.
        a.keys(*edit, "Ctrl+Home")
        a.keys(*edit, "Right", 8)
        a.keys(*edit, "Shift+Right", 5)
        a.request("cliquer", "Form_chat", "BoldButton")
        a.keys(*edit, "Ctrl+Home")
        a.keys(*edit, "Shift+Right", 7)
        a.request("selectionner", "Form_chat", "ColorBox", "Rouge")
        a.keys(*edit, "Ctrl+End")
        a.keys(*edit, "Shift+Left", 10)
        a.request("cliquer", "Form_chat", "ToolButton_SelectionLink")
        self.send(a)

        self.wait_messages(b, 1)
        self.assertTrue(wait_until(lambda: b.alerts()["etat"] == "1", 5.0), b.alerts())
        self.assertEqual(b.alerts()["texte"], "Alice")
        self.assertEqual(a.message_numbers(), [0], "the sender's local copy")
        # What B stores reads, through an independent RTF reader, as A's composer had it.
        html = subprocess.run(["unrtf", "--html", os.path.join(b.chat_folder, "0.bavardin")],
                              capture_output=True, check=True).stdout.decode("utf-8", "replace")
        self.assertRegex(html, r"<b>\s*Bruno\s*</b>")
        self.assertRegex(html.lower(), r'color="?#ff0000"?[^>]*>\s*bonjour')
        self.assertRegex(html, r'<a href="+exemple\.fr"+>')
        self.assertRegex(html, r"De\s+: Alice \(PosteA\)")

        # B opens it from the notification: the viewer shows the text, the tree the node.
        b.request("double-clic")
        b.wait_shown("Form_chat")
        self.assertTrue(wait_until(
            lambda: any("Bonjour Bruno, voir exemple.fr" in line[0]
                        for line in b.read("Form_chat", "RichEdit_MessageRecu")), 5.0))
        tree = b.read("Form_chat", "TreeView_MessageRecu")
        self.assertEqual(len(tree), 1)
        self.assertTrue(tree[0][3].startswith("Alice ("), tree)
        self.assertEqual(b.alerts()["etat"], "0")

    def test_a_receipt_is_sent_once(self):
        a, b = self.host("PosteA", "Alice"), self.host("PosteB", "Bruno")
        self.start(a, b)
        self.compose(a, b, "Lis-moi")
        a.request("cliquer", "Form_chat", "CheckBox_AccuseReception")
        self.send(a)
        self.wait_messages(b, 1)
        self.assertEqual(a.message_numbers(), [0])
        b.request("double-clic")
        self.wait_messages(a, 2)
        receipt = self.body_lines(a, 1)
        self.assertEqual(receipt[0], DASHES)
        self.assertEqual(receipt[1], "De   : Bruno (PosteB)")
        self.assertEqual(receipt[4], "Le message suivant a été bien reçu")
        # Opening it again sends nothing more.
        b.request("cliquer", "Form_chat", "Button_FermerRecus")
        self.assertTrue(wait_until(lambda: not b.shown("Form_chat"), 5.0))
        b.click_menu("PopupMenu_Messagerie")
        b.wait_shown("Form_chat")
        time.sleep(1.0)
        self.assertEqual(a.message_numbers(), [0, 1])

    def test_a_multiple_send_reaches_everyone_but_a_machine_that_vanished(self):
        a, b, c = self.host("PosteA", "Alice"), self.host("PosteB", "Bruno"), self.host("PosteC", "Chloe")
        self.start(a, b, c)
        self.peer_is(a)
        c.process.send_signal(signal.SIGKILL)  # gone without a goodbye: still listed on A
        c.wait_exit(10.0)
        a.click_menu("PopupMenu_EnvoiMultiple")
        a.wait_shown("Form_chat")
        a.request("cliquer", "Form_chat", "Button_Tous")
        a.request("saisir", "Form_chat", "RichEdit_contenuMessageMultiple", "À tous")
        a.request("cliquer", "Form_chat", "Button_EnvoyerMultiple")
        self.wait_messages(b, 1)
        self.assertTrue(wait_until(lambda: len(self.peer.frames()) == 1, 10.0))
        lines = decode(self.peer.frames()[0]).split("\r\n")
        self.assertEqual(lines[:4], ["Alice", "PosteA", "MULTIPLE", "PosteB PosteC pair "])
        self.assertTrue(wait_until(
            lambda: [w.text for w in a.windows() if w.name == "_BoiteErreurConnexion"] ==
            ["PosteC n'est pas connecté, désolé."], 15.0), a.windows())
        self.assertEqual(a.message_numbers(), [0])


class AnsweringMachine(MessageTestCase):
    def test_the_automatic_reply_line_for_line(self):
        a, b = self.host("PosteA", "Alice"), self.host("PosteB", "Bruno", answering=True)
        self.start(a, b)
        self.compose(a, b, "Tu es là ?")
        self.send(a)
        self.wait_messages(a, 2)
        reply = self.body_lines(a, 1)
        self.assertEqual(reply[0], DASHES)
        self.assertEqual(reply[1], "De   : Répondeur (PosteB)")
        self.assertEqual(reply[2], "Vers : Alice (PosteA)")
        self.assertTrue(reply[3].startswith("Le   : "))
        self.assertEqual(reply[4:], [DASHES, "Ce message est généré automatiquement par l'application.", DASHES, "",
                                     "Votre correspondant n'est pas disponible actuellement.",
                                     "Le contenu de votre message a été placé dans la boite au lettre.", "", "", ""])
        self.assertEqual(b.alerts()["file"], "3")

    def test_two_answering_machines_exchange_a_bounded_number_of_frames(self):
        a = self.host("PosteA", "Alice", answering=True)
        b = self.host("PosteB", "Bruno", answering=True)
        self.start(a, b)
        self.compose(a, b, "Personne ?")
        self.send(a)
        self.wait_messages(a, 2)
        time.sleep(2.0)
        self.assertEqual((a.message_numbers(), b.message_numbers()), ([0, 1], [0]))


class HostileFrames(MessageTestCase):
    def test_large_refused_and_silent_connections_leave_the_instance_responsive(self):
        b = self.host("PosteB", "Bruno")
        self.start(b)
        silent = self.peer.connect_message(b.address, timeout=90.0)
        opened = time.monotonic()
        # The frames are made before the probe starts: this process's own work must not be
        # counted as the instance's.
        body = ("x" * 1023 + "\r\n") * (1024 * 1024 // 1025)
        whole = frame("Pair", "pair", body)
        big = lan.scramble(b"Pair\r\npair\r\n" + b"y" * (20 << 20))
        with lan.PingProbe(b) as probe:
            self.peer.send_frame(b.address, whole)
            self.wait_messages(b, 1, timeout=20.0)
            # Each line comes back with its CR LF, the frame's last one and the store's too.
            self.assertEqual(len(b.message(0)), len(body.encode()) + 4, "a frame of 1 MiB arrives whole")
            try:
                self.peer.send_frame(b.address, big)
            except OSError:
                pass  # the instance cut the connection: that is the refusal
            time.sleep(1.0)
        self.assertEqual(b.message_numbers(), [0], "nothing of the refused frame is kept")
        # A freeze, not a speed goal: storing the 1 MiB frame may take a busy machine 100 ms.
        self.assertEqual(probe.slower_than(1.0), [], f"ping answers: {probe.latencies}")
        with open(os.path.join(b.bin, "Anomalies.log"), "rb") as f:
            self.assertIn(b"ServerSocket.Read", f.read())

        # The silent connection is given up after about a minute.
        silent.settimeout(max(1.0, 75.0 - (time.monotonic() - opened)))
        try:
            self.assertEqual(silent.recv(1), b"")
        except ConnectionResetError:
            pass
        self.assertGreater(time.monotonic() - opened, 50.0)
        silent.close()
        self.assertIsNotNone(b.ping(1.0))


class Persistence(MessageTestCase):
    def test_messages_are_kept_across_a_restart_only_when_asked(self):
        b = self.host("PosteB", "Bruno", settings=[("ConserverMessagesChat", "dword", 1)])
        self.start(b)
        self.peer.send_frame(b.address, frame("Pair", "pair", "gardé"))
        self.wait_messages(b, 1)
        self.assertEqual(b.stop(), 0)
        b.start()
        b.wait_ready()
        self.assertEqual(len(b.read("Form_chat", "TreeView_MessageRecu")), 1)
        b.set("ConserverMessagesChat", "dword", 0)
        self.assertEqual(b.stop(), 0)
        self.assertEqual(os.listdir(b.chat_folder), [])

    def test_a_kill_loses_nothing_and_no_number_is_reused(self):
        b = self.host("PosteB", "Bruno")
        self.start(b)
        for i in range(3):
            self.peer.send_frame(b.address, frame("Pair", "pair", f"message {i}"))
            self.wait_messages(b, i + 1)
        b.process.send_signal(signal.SIGKILL)
        b.wait_exit(10.0)
        before = {n: b.message(n) for n in b.message_numbers()}
        self.assertEqual(sorted(before), [0, 1, 2])
        b.start()
        b.wait_ready()
        self.assertEqual(len(b.read("Form_chat", "TreeView_MessageRecu")), 3)
        self.peer.send_frame(b.address, frame("Pair", "pair", "après"))
        self.wait_messages(b, 4)
        self.assertEqual({n: b.message(n) for n in (0, 1, 2)}, before)
        self.assertEqual(self.body_lines(b, 3)[0], "après")


if __name__ == "__main__":
    lan.run(__doc__, needs=("unrtf",))
