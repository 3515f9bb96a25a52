"""A Dovecot of the tests' own on a server machine of the test LAN, and the mails and account
settings the mail tests and benchmarks give it."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import time

import lan
from lan import wait_until

SERVER = "courrier"
KEY = r"HKEY_CURRENT_USER\Software\Quidam\Bavardin"


def dovecot_program():
    return shutil.which("dovecot") or shutil.which("dovecot", path="/usr/sbin:/usr/bin")


def simple_mail(i):
    return (f"From: Bob <bob@example.org>\r\nTo: alice@example.org\r\nSubject: essai {i}\r\n"
            f"Date: Mon, 7 Dec 2026 09:3{i}:00 +0000\r\n\r\ncorps {i}\r\n").encode()


ATTACHMENT = bytes([0, 1, 2, 3, 0xFE, 0xFF])
MAIL_WITH_ATTACHMENT = (
    b"From: =?UTF-8?Q?L=C3=A9a?= <lea@example.org>\r\nTo: alice@example.org\r\n"
    b"Subject: pj\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
    b"--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nci-joint\r\n"
    b"--b\r\nContent-Type: application/octet-stream\r\n"
    b"Content-Disposition: attachment; filename=\"../../donnees.bin\"\r\n"
    b"Content-Transfer-Encoding: base64\r\n\r\nAAECA/7/\r\n--b--\r\n")


class Dovecot:
    """A Dovecot of the test's own on a server machine: passwd-file users, maildir homes, plain
    POP3 with STLS on port 110 and POP3S on 995, under a certificate of a test authority."""

    def __init__(self, server):
        self.server = server
        # Its mail processes run as nobody: the folder is theirs to reach, and not the LAN's.
        self.dir = tempfile.mkdtemp(prefix="bvl-dovecot-")
        os.chmod(self.dir, 0o755)
        for sub in ("run", "state", "home"):
            os.makedirs(os.path.join(self.dir, sub))
        self.authority = self._path("ca.pem")
        # The authority's key signs one certificate and is never used again.
        self._openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", self._path("ca.key"), "-out", self.authority, "-days", "2",
                      "-subj", "/CN=Autorite des essais")
        self._openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", self._path("key.pem"), "-out", self._path("req.pem"), "-subj", f"/CN={SERVER}")
        self._write("ext.cnf", f"subjectAltName=DNS:{server.name},IP:{server.address}\n")
        self._openssl("x509", "-req", "-in", self._path("req.pem"), "-CA", self.authority,
                      "-CAkey", self._path("ca.key"), "-CAcreateserial", "-out", self._path("cert.pem"),
                      "-days", "2", "-extfile", self._path("ext.cnf"))
        self._write("passwd", "")
        self._write("dovecot.conf", f"""base_dir = {self.dir}/run
state_dir = {self.dir}/state
log_path = {self.dir}/dovecot.log
protocols = pop3
listen = *
ssl = yes
ssl_cert = <{self.dir}/cert.pem
ssl_key = <{self.dir}/key.pem
disable_plaintext_auth = no
auth_mechanisms = plain
first_valid_uid = 1
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {self.dir}/passwd
}}
userdb {{
  driver = static
  args = uid=nobody gid=nogroup home={self.dir}/home/%u
}}
mail_location = maildir:~/Maildir
service pop3-login {{
  inet_listener pop3 {{
    port = 110
  }}
  inet_listener pop3s {{
    port = 995
    ssl = yes
  }}
}}
service anvil {{
  chroot =
}}
""")

    def _path(self, name):
        return os.path.join(self.dir, name)

    def _write(self, name, text):
        with open(self._path(name), "w") as f:
            f.write(text)

    def _openssl(self, *args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, timeout=60)

    def add_user(self, name, password, mails):
        with open(self._path("passwd"), "a") as f:
            f.write(f"{name}:{{PLAIN}}{password}::::::\n")
        box = self.maildir(name)
        for sub in ("cur", "new", "tmp"):
            os.makedirs(os.path.join(box, sub), exist_ok=True)
        for i, mail in enumerate(mails):
            with open(os.path.join(box, "new", f"{1700000000 + i}.{i}.essai"), "wb") as f:
                f.write(mail)
        subprocess.run(["chown", "-R", "nobody:nogroup", self._path("home")], check=True)

    def maildir(self, name):
        return self._path(os.path.join("home", name, "Maildir"))

    def messages(self, name):
        """The texts of the messages left in a user's box, oldest first."""
        # Dovecot renames files from new/ to cur/ and unlinks deleted ones while
        # we read: a file gone between listing and opening means the listing is
        # stale, so take it again.
        for _ in range(50):
            files = sorted(glob.glob(os.path.join(self.maildir(name), "new", "*")) +
                           glob.glob(os.path.join(self.maildir(name), "cur", "*")),
                           key=lambda p: os.path.basename(p))
            texts = []
            try:
                for p in files:
                    with open(p, "rb") as f:
                        texts.append(f.read())
            except FileNotFoundError:
                time.sleep(0.02)
                continue
            return texts
        raise RuntimeError("the maildir of %s never held still" % name)

    def start(self):
        self.server.start(dovecot_program(), "-F", "-c", self._path("dovecot.conf"))
        if not wait_until(lambda: self.server.accepts(110) and self.server.accepts(995), 10.0):
            raise RuntimeError("Dovecot did not start:\n" + self.log())

    def log(self):
        try:
            with open(self._path("dovecot.log"), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def logins(self):
        """(user, over TLS) for each login, in order."""
        return [(m.group(1), ", TLS" in m.group(0))
                for m in re.finditer(r"pop3-login: Info: Login: user=<([^>]*)>[^\n]*", self.log())]

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def password(text):
    """A password as the settings keep it: scrambled under the passwords' key."""
    return lan.decode(lan._apply(lan._tables(b"CLEFMOTS", False), text.encode("cp1252")))


def set_accounts(host, accounts, current=0, every=None):
    """Writes a host's mail accounts (label, server, port, user, password each) and makes one
    current; checking every `every` minutes when given."""
    for field, index in (("Hote", 1), ("Port", 2), ("Identifiant", 3), ("Password", 4), ("Libelle", 0)):
        for i, account in enumerate(accounts):
            value = password(account[index]) if field == "Password" else str(account[index])
            host.set(str(i), "sz", value, key=KEY + "\\Email\\" + field)
    label, server, port, user, secret = accounts[current]
    for name, value in (("Edit_LibelleCompte", label), ("Edit_NomServeur", server),
                        ("Edit_PortServeur", str(port)), ("Edit_NomUtilisateur", user),
                        ("Edit_PasseUtilisateur", password(secret))):
        host.set(name, "sz", value)
    host.set("CheckBox_FrequenceVerification", "dword", 1 if every else 0)
    host.set("Edit_MessagerieTemps", "sz", str(every or 10))
    host.set("CheckBox_VoirContenuDuMessage", "dword", 1)
