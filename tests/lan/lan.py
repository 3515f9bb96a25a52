"""A LAN of test machines made of network namespaces, for black-box runs of Bavardin.

Every host is a network namespace joined by a veth pair to a bridge that lives in a "switch"
namespace of its own, so nothing touches the machine's own namespace and nothing leaves the
bridge. Hosts get addresses from 198.18.0.0/24 (the benchmarking range) and a default route on
their veth so that the limited broadcast has somewhere to go: the bridge. A peer namespace holds
the test's own UDP socket, which speaks the presence protocol.

Each host runs its own copy of the program folder with its own HOME (so its own registry store),
its own hostname (a UTS namespace per process) and its own /etc/hosts naming every host.

Needs root. Standard library only.
"""

import atexit
import codecs
import ctypes
import itertools
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest
from collections import namedtuple

SUBNET = "198.18.0."
PEER_ADDRESS = SUBNET + "200"
PORT = 776
MESSAGE_PORT = 777
BROADCAST = "255.255.255.255"
KEY_INITIAL = r"HKEY_CURRENT_USER\Software\Quidam\Bavardin\Initial"
PICTURES = ("Ensemble.ico", "Occupe.ico", "Seul.ico")
LANGUAGES = ("Anglais.lang",)
# Copied beside the program when the build has it.
UPDATER = "BavardinMAJ"
# The user an installed program runs as (nobody): not root, so /usr/bin is read-only to it and
# the ports need the capability the package gives.
INSTALLED_UID = 65534
_euid_lock = threading.Lock()
# The version record compiled into each program; spelt so that this file never holds it whole.
RECORD_MARKER = "bavardin_version_record:".upper().encode()

_CLONE_NEWNET = 0x40000000
_NETNS_DIR = "/var/run/netns"
_PREFIX_PATTERN = re.compile(r"^bvl(\d+)x\d+-")

Entry = namedtuple("Entry", "name address nickname icon state")
Window = namedtuple("Window", "name cls title text")
MenuItem = namedtuple("MenuItem", "depth name text visible enabled checked image")


class DriverError(RuntimeError):
    """The program answered a request with "erreur"."""


_UNESCAPES = {"\\\\": "\\", "\\t": "\t", "\\r": "\r", "\\n": "\n"}


def escape(field):
    """A request's field as the driver reads it: backslash, TAB, CR and LF written as escapes."""
    return field.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def unescape(field):
    """Fields come with backslash, TAB, CR and LF written as \\\\ \\t \\r \\n."""
    return re.sub(r"\\[\\trn]", lambda m: _UNESCAPES[m.group(0)], field)


# --- single-byte text -------------------------------------------------------------------------

_C1_UNDEFINED = {0x81, 0x8D, 0x8F, 0x90, 0x9D}


def _c1_errors(err):
    # The five bytes that Windows-1252 leaves undefined map to the C1 controls, as Windows
    # does, so that every byte survives a round trip; other characters become "?".
    if isinstance(err, UnicodeDecodeError):
        return chr(err.object[err.start]), err.start + 1
    if isinstance(err, UnicodeEncodeError):
        c = ord(err.object[err.start])
        return (bytes([c]) if c in _C1_UNDEFINED else b"?"), err.start + 1
    raise err


codecs.register_error("bavardin-c1", _c1_errors)


def decode(data):
    return data.decode("cp1252", "bavardin-c1")


def encode(text):
    return text.encode("cp1252", "bavardin-c1")


def _tables(key, inverse):
    tables = []
    for k in key:
        if inverse:  # complement, then take the key byte off (an end-around borrow)
            tables.append(bytes(((255 - b) - k) % 255 if (255 - b) - k < 0 else (255 - b) - k for b in range(256)))
        else:  # add the key byte (an end-around carry), then complement
            tables.append(bytes(255 - (b + k - 255 if b + k > 255 else b + k) for b in range(256)))
    return tables


_BROUILLE = _tables(b"QUIDAM", False)
_DEBROUILLE = _tables(b"QUIDAM", True)


def _apply(tables, data):
    out = bytearray(data)
    n = len(tables)
    for k, table in enumerate(tables):
        out[k::n] = out[k::n].translate(table)
    return bytes(out)


def scramble(data):
    """A message frame as it travels: scrambled under the message key "QUIDAM"."""
    return _apply(_BROUILLE, data)


def unscramble(data):
    return _apply(_DEBROUILLE, data)


def frame(*lines):
    """A message frame: its lines joined with CR LF after each, Windows-1252, scrambled."""
    return scramble(b"".join(encode(line) + b"\r\n" for line in lines))


def versioned_copy(source, target, version):
    """A copy of a program whose version record says `version` (four numbers, the same length
    as the record it replaces), for the update tests."""
    with open(source, "rb") as f:
        data = f.read()
    at = data.index(RECORD_MARKER) + len(RECORD_MARKER)
    end = data.index(b";", at)
    new = version.encode()
    if len(new) != end - at:
        raise ValueError(f"version {version} does not fit the record {data[at:end]!r}")
    with open(target, "wb") as f:
        f.write(data[:at] + new + data[end:])
    os.chmod(target, 0o755)


def datagram(*fields):
    """The comma-joined fields as Windows-1252 bytes, without terminator."""
    return encode(",".join(fields))


# --- small helpers ----------------------------------------------------------------------------


def wait_until(condition, timeout, interval=0.02):
    """Polls condition until it is true or timeout seconds have passed; returns its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def wait_stable(value, settle, timeout, interval=0.1):
    """Polls value() until it has not changed for `settle` seconds; returns the last value."""
    deadline = time.monotonic() + timeout
    last, since = value(), time.monotonic()
    while time.monotonic() < deadline and time.monotonic() - since < settle:
        time.sleep(interval)
        now = value()
        if now != last:
            last, since = now, time.monotonic()
    return last


def _ip(*args, check=True):
    return subprocess.run(["ip", *args], stdin=subprocess.DEVNULL, capture_output=True, text=True, check=check)


def _netns_names():
    out = _ip("netns", "list", check=False).stdout
    return [line.split()[0] for line in out.splitlines() if line.strip()]


def _pid_alive(pid):
    # A zombie counts as dead: its harness is gone, only its parent has not reaped it yet.
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def _kill_namespace_processes(ns):
    out = _ip("netns", "pids", ns, check=False).stdout
    for pid in (int(p) for p in out.split() if p.isdigit()):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def _remove_namespace(ns):
    _kill_namespace_processes(ns)
    _ip("netns", "del", ns, check=False)
    shutil.rmtree(os.path.join("/etc/netns", ns), ignore_errors=True)


def sweep_orphans():
    """Removes what an earlier run that was killed outright (SIGKILL) left behind: namespaces
    and folders whose name carries the process id of a harness that no longer runs."""
    for ns in _netns_names():
        m = _PREFIX_PATTERN.match(ns)
        if m and not _pid_alive(int(m.group(1))):
            _remove_namespace(ns)
    tmp = tempfile.gettempdir()
    for name in os.listdir(tmp):
        m = _PREFIX_PATTERN.match(name)
        if m and not _pid_alive(int(m.group(1))):
            shutil.rmtree(os.path.join(tmp, name), ignore_errors=True)


def can_build_lan():
    """None when this process can build the LAN, otherwise the reason why not."""
    if os.geteuid() != 0:
        return "building network namespaces, veth pairs and a bridge needs root"
    for tool in ("ip", "unshare", "setpriv", "hostname"):
        if shutil.which(tool) is None:
            return f"the tool {tool!r} is missing"
    probe = f"bvl{os.getpid()}x0-probe"
    made = _ip("netns", "add", probe, check=False)
    _remove_namespace(probe)
    if made.returncode != 0:
        return "cannot make a network namespace here: " + made.stderr.strip()
    return None


def _same_netns(path_a, path_b):
    a, b = os.stat(path_a), os.stat(path_b)
    return (a.st_dev, a.st_ino) == (b.st_dev, b.st_ino)


# --- the protocol peer ------------------------------------------------------------------------


class Peer:
    """A UDP socket on port 776 inside the peer namespace: broadcasts datagrams and records
    every datagram that arrives, with its arrival time and source address."""

    def __init__(self, ns):
        self.ns = ns
        self.address = PEER_ADDRESS
        self._records = []
        self._frames = []
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self.sock = _socket_in_namespace(ns)
        self._server = None
        self._threads = [threading.Thread(target=self._receive, name="bvl-peer", daemon=True)]
        self._threads[0].start()

    # --- the message port, as the machine "pair" -------------------------------------------

    def listen_messages(self):
        """Listens on TCP 777 as the machine "pair" and records every frame that arrives."""
        def make():
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind(("0.0.0.0", MESSAGE_PORT))
            s.listen(16)
            s.settimeout(0.2)
            return s
        self._server = _socket_in_namespace(self.ns, make)
        t = threading.Thread(target=self._accept, name="bvl-peer-tcp", daemon=True)
        self._threads.append(t)
        t.start()

    def _accept(self):
        while not self._stop.is_set():
            try:
                conn, (source, _port) = self._server.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            with conn:
                conn.settimeout(10)
                data = b""
                try:
                    while chunk := conn.recv(1 << 16):
                        data += chunk
                except OSError:
                    pass
            with self._lock:
                self._frames.append((time.monotonic(), source, unscramble(data)))

    def frames(self, source=None):
        """The clear text (bytes) of every frame received on the message port, oldest first."""
        with self._lock:
            return [f[2] for f in self._frames if source is None or f[1] == source]

    def connect_message(self, address, timeout=10.0):
        """A TCP connection from the peer to a host's message port, for raw frames."""
        def make():
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.settimeout(timeout)
            return s
        s = _socket_in_namespace(self.ns, make)
        s.connect((address, MESSAGE_PORT))
        return s

    def send_frame(self, address, data):
        """One whole frame to a host's message port, closed at the end."""
        with self.connect_message(address) as s:
            s.sendall(data)

    def _receive(self):
        while not self._stop.is_set():
            try:
                data, (source, _port) = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            except OSError:
                return
            with self._lock:
                self._records.append((time.monotonic(), source, data))

    def send(self, data):
        if isinstance(data, str):
            data = encode(data)
        self.sock.sendto(data, (BROADCAST, PORT))

    def records(self, source=None, since=None):
        """(time, source, bytes) of each datagram that arrived, oldest first."""
        with self._lock:
            return [r for r in self._records
                    if (source is None or r[1] == source) and (since is None or r[0] >= since)]

    def datagrams(self, source=None, since=None):
        return [r[2] for r in self.records(source, since)]

    def wait_quiet(self, quiet=0.3, timeout=10.0):
        """Waits until no host has sent anything for `quiet` seconds."""
        def calm():
            last = [r[0] for r in self.records() if r[1] != self.address]
            return not last or time.monotonic() - last[-1] >= quiet
        return wait_until(calm, timeout)

    def close(self):
        self._stop.set()
        for t in self._threads:
            t.join(2)
        self.sock.close()
        if self._server:
            self._server.close()


def _udp_socket():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        # Large enough that a flood's answers are all recorded (root may pass rmem_max).
        s.setsockopt(socket.SOL_SOCKET, getattr(socket, "SO_RCVBUFFORCE", 33), 32 << 20)
        s.bind(("0.0.0.0", PORT))
        s.settimeout(0.2)
    except BaseException:
        s.close()
        raise
    return s


def _socket_in_namespace(ns, make_socket=_udp_socket):
    """Makes a socket in a short-lived thread that alone enters the namespace: a socket belongs
    for good to the namespace it was created in, and no other thread of this process ever leaves
    the machine's own namespace."""
    result = {}

    def make():
        libc = ctypes.CDLL(None, use_errno=True)
        path = os.path.join(_NETNS_DIR, ns)
        fd = os.open(path, os.O_RDONLY)
        try:
            if libc.setns(fd, _CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), "setns " + path)
        finally:
            os.close(fd)
        # Never open a socket unless this thread really is in the test namespace.
        if not _same_netns("/proc/thread-self/ns/net", path):
            raise RuntimeError("the peer thread did not enter " + ns)
        result["socket"] = make_socket()

    def run():
        try:
            make()
        except BaseException as e:  # handed to the caller's thread
            result["error"] = e

    t = threading.Thread(target=run, name="bvl-netns")
    t.start()
    t.join()
    if "error" in result:
        raise result["error"]
    return result["socket"]


# --- hosts ------------------------------------------------------------------------------------


class Host:
    """One test machine: its namespace, hostname, address, HOME and copy of the program."""

    def __init__(self, lan, name, ns, address, folder, nickname, icon):
        self.lan = lan
        self.name = name
        self.ns = ns
        self.address = address
        self.folder = folder
        self.nickname = nickname
        self.icon = icon
        self.home = os.path.join(folder, "home")
        self.runtime = os.path.join(self.home, "run")
        if lan.installed:
            # The program runs from the package's folder and keeps its files in the user's.
            self.bin = os.path.join(self.home, ".local", "share", "Bavardin")
            self.program = os.path.join(lan.bindir, "Bavardin")
        else:
            self.bin = os.path.join(folder, "bin")
            self.program = os.path.join(self.bin, "Bavardin")
        self.socket_path = os.path.join(self.runtime, "BAVARDIN.sock")
        self.process = None
        self._log = None
        self.driver = True  # started with BAVARDIN_PILOTE=1: the driver may act
        self.path_prefix = []  # folders searched first for programs (a recording xdg-open)
        self.extra_environment = {}  # a display of its own, for instance

    def environment(self):
        env = {
            "HOME": self.home,
            "PATH": ":".join(self.path_prefix + [os.environ.get("PATH", "/usr/sbin:/usr/bin:/sbin:/bin")]),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_RUNTIME_DIR": self.runtime,
            "QT_QPA_PLATFORM": "offscreen",
        }
        env.update(self.extra_environment)
        if self.driver:
            env["BAVARDIN_PILOTE"] = "1"
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        return env

    def command(self, program, *args):
        """The command line that runs program in this host's namespace under its hostname; the
        process dies with the harness even when the harness is killed outright."""
        self.lan.check_namespace(self.ns)
        # An installed program runs as an ordinary user once the hostname is set. (The kernel
        # drops the death signal when it starts a program with file capabilities: the LAN's
        # close and sweep_orphans() end it then.)
        user = ["setpriv", f"--reuid={INSTALLED_UID}", f"--regid={INSTALLED_UID}", "--clear-groups", "--"]
        return ["setpriv", "--pdeathsig", "KILL", "--",
                "ip", "netns", "exec", self.ns,
                "unshare", "--uts", "--",
                "sh", "-c", 'hostname "$0" && exec "$@"', self.name,
                *(user if self.lan.installed else []), program, *args]

    def trust(self, authority_pem):
        """Makes authority_pem one of this host's system certificate authorities: `ip netns exec`
        shows /etc/netns/<ns>/ssl as the namespace's /etc/ssl, where TLS libraries look."""
        folder = os.path.join("/etc/netns", self.ns, "ssl", "certs")
        os.makedirs(folder, exist_ok=True)
        shutil.copy(authority_pem, os.path.join(folder, "autorite-essais.pem"))
        subprocess.run(["openssl", "rehash", folder], check=True, capture_output=True)

    def set(self, value_name, kind, value, key=KEY_INITIAL):
        """Writes one setting into this host's registry store through BavardinReg."""
        reg = os.path.join(self.lan.bindir, "BavardinReg")
        done = subprocess.run(self.command(reg, "set", key, value_name, kind, str(value)),
                              env=self.environment(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=30)
        if done.returncode != 0:
            raise RuntimeError(f"BavardinReg set {value_name} on {self.name}: {done.stderr.decode(errors='replace')}")

    def spawn(self, program, *args, **popen):
        """Another program on this machine (a display server, a window manager), under this
        host's environment; it ends with the LAN."""
        p = subprocess.Popen(self.command(program, *args), env=self.environment(), stdin=subprocess.DEVNULL,
                             start_new_session=True, cwd=self.folder, **popen)
        self.lan.processes.append(p)
        return p

    def start(self):
        assert self.process is None or self.process.poll() is not None, "already running"
        self._log = open(os.path.join(self.folder, "sortie.log"), "ab")
        self.process = subprocess.Popen(self.command(self.program), env=self.environment(),
                                        stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT,
                                        start_new_session=True, cwd=self.folder)
        self.lan.processes.append(self.process)
        return self.process

    def run(self, program, *args, timeout=30.0):
        """Runs a program to its end on this host; returns the finished process."""
        p = subprocess.Popen(self.command(program, *args), env=self.environment(), stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        self.lan.processes.append(p)
        try:
            out, err = p.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            _kill_group(p, signal.SIGKILL)
            p.communicate()
            raise
        return subprocess.CompletedProcess(p.args, p.returncode, out, err)

    def log(self):
        try:
            with open(os.path.join(self.folder, "sortie.log"), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    # The status socket: one request line of TAB-separated fields, answered by lines of fields
    # and then "ok" or "erreur<TAB>text" (see the README's test driver).
    def request(self, *fields, timeout=5.0):
        """The answer's lines, each a list of fields; raises DriverError on "erreur"."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(timeout)
            self._connect(s)
            s.sendall("\t".join(escape(f) for f in fields).encode("utf-8") + b"\n")
            data = b""
            while True:
                last = data[:-1].rsplit(b"\n", 1)[-1] if data.endswith(b"\n") else None
                if last == b"ok" or (last is not None and last.startswith(b"erreur\t")):
                    break
                chunk = s.recv(1 << 16)
                if not chunk:
                    raise ConnectionError(f"{self.name} closed the socket after {data[-200:]!r}")
                data += chunk
        lines = [[unescape(f) for f in line.split("\t")] for line in data.decode("utf-8").split("\n")[:-1]]
        status = lines.pop()
        if status[0] == "erreur":
            raise DriverError(f"{self.name}: {' '.join(fields)}: {status[1] if len(status) > 1 else ''}")
        return lines

    def _connect(self, s):
        """The socket answers its own user only: an installed program's is reached as that user
        (the effective ids count at connect time; the lock keeps other threads' connects apart)."""
        if not self.lan.installed:
            s.connect(self.socket_path)
            return
        with _euid_lock:
            os.setegid(INSTALLED_UID)
            os.seteuid(INSTALLED_UID)
            try:
                s.connect(self.socket_path)
            finally:
                os.seteuid(0)
                os.setegid(0)

    def ping(self, timeout=1.0):
        """The time the answer took, or None when none came within timeout."""
        t = time.monotonic()
        try:
            self.request("ping", timeout=timeout)
        except (OSError, ConnectionError):
            return None
        return time.monotonic() - t

    def table(self):
        """The connected-machine table, in the instance's order."""
        entries = []
        for fields in self.request("connectes"):
            if len(fields) != 5:
                raise ValueError(f"{self.name}: bad table line {fields!r}")
            entries.append(Entry(*fields))
        return entries

    def names(self):
        return [e.name for e in self.table()]

    def entry(self, name):
        return next((e for e in self.table() if e.name == name), None)

    def machines(self):
        return [fields[0] for fields in self.request("machines")]

    def alerts(self):
        """The notification state: {"etat": ..., "icone": ..., "infobulle": ..., "texte": ..., "file": ...}."""
        return {fields[0]: fields[1] for fields in self.request("alertes")}

    def windows(self):
        """The shown windows and boxes: (object name, class, title, text) each."""
        return [Window(*fields) for fields in self.request("fenetres")]

    def menu(self):
        """The tray menu after its rebuild, as a person opening it sees it."""
        return [MenuItem(int(f[0]), f[1], f[2], f[3] == "1", f[4] == "1", f[5] == "1", int(f[6]))
                for f in self.request("menu")]

    def click_menu(self, name):
        """Triggers a tray menu item (by object name, or failing that its exact text)."""
        self.request("action", name)

    def read(self, window, control):
        """What the driver reads of a control: lines of fields."""
        return self.request("lire", window, control)

    def shown(self, window):
        return any(w.name == window for w in self.windows())

    def wait_shown(self, window, timeout=10.0):
        if not wait_until(lambda: self.shown(window), timeout):
            raise TimeoutError(f"{self.name}: {window} not shown; windows: {self.windows()}")

    def dialog(self, button, text=None):
        """Answers the front-most box: types text into it when given, then presses button."""
        self.request("dialogue", button, *([] if text is None else [text]))

    def wait_box(self, prompt, timeout=10.0):
        """Waits for a shown box whose text or prompt is `prompt`."""
        if not wait_until(lambda: any(w.text == prompt for w in self.windows()), timeout):
            raise TimeoutError(f"{self.name}: no box {prompt!r}; windows: {self.windows()}")

    def wait_answering(self, timeout=30.0):
        """Waits until some instance answers on the socket, whoever started it (an updater's
        restart too); False when none did in time."""
        return wait_until(lambda: os.path.exists(self.socket_path) and self.ping(0.5) is not None, timeout, 0.1)

    @property
    def anomalies(self):
        try:
            with open(os.path.join(self.bin, "Anomalies.log"), "rb") as f:
                return f.read().decode("cp1252", errors="replace")
        except FileNotFoundError:
            return ""

    def keys(self, window, control, key, times=1):
        for _ in range(times):
            self.request("touche", window, control, key)

    # --- the message store ----------------------------------------------------------------

    @property
    def chat_folder(self):
        """The store of the user the program runs as: <program folder>/<user>/chat."""
        uid = INSTALLED_UID if self.lan.installed else os.getuid()
        return os.path.join(self.bin, pwd.getpwuid(uid).pw_name, "chat")

    def message_numbers(self):
        """The numbers n of the "<n>.bavardin" files of the store, sorted."""
        try:
            names = os.listdir(self.chat_folder)
        except FileNotFoundError:
            return []
        return sorted(int(n[:-9]) for n in names if n.endswith(".bavardin") and n[:-9].isdigit())

    def message(self, number):
        with open(os.path.join(self.chat_folder, f"{number}.bavardin"), "rb") as f:
            return f.read()

    def wait_ready(self, timeout=20.0):
        """Waits until the event loop runs (the socket answers); generous for sanitizer builds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process is not None and self.process.poll() is not None:
                raise RuntimeError(f"{self.name} ended with code {self.process.returncode}:\n{self.log()}")
            if os.path.exists(self.socket_path) and self.ping(0.5) is not None:
                return
            time.sleep(0.02)
        raise TimeoutError(f"{self.name} did not answer within {timeout} s:\n{self.log()}")

    def sanitizer_reports(self):
        """The sanitizer reports in the program's output, each as (host name, first lines)."""
        out = self.log()
        reports = []
        for marker in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"):
            at = out.find(marker)
            if at >= 0:
                start = out.rfind("\n", 0, at) + 1
                reports.append((self.name, "\n".join(out[start:].splitlines()[:30])))
        return reports

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout=20.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return None

    def stop(self, timeout=10.0):
        """SIGTERM (an orderly stop), then SIGKILL; returns the exit code."""
        if self.process is None:
            return None
        _stop_all([self.process], timeout)
        if self._log:
            self._log.close()
        return self.process.returncode


def _kill_group(p, sig):
    try:
        os.killpg(p.pid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def _stop_all(processes, timeout):
    running = [p for p in processes if p.poll() is None]
    for p in running:
        _kill_group(p, signal.SIGTERM)
    deadline = time.monotonic() + timeout
    for p in running:
        try:
            p.wait(max(0.0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            pass
    for p in running:
        if p.poll() is None:
            _kill_group(p, signal.SIGKILL)
            p.wait()


# --- servers --------------------------------------------------------------------------------


class Server:
    """A machine of the test LAN that runs the tests' own servers, never Bavardin."""

    def __init__(self, lan, name, ns, address, folder):
        self.lan = lan
        self.name = name
        self.ns = ns
        self.address = address
        self.folder = folder

    def start(self, *command):
        """Runs a server program in this machine's namespace; it ends with the LAN."""
        self.lan.check_namespace(self.ns)
        log = open(os.path.join(self.folder, "sortie.log"), "ab")
        try:
            # Under its own hostname, which the hosts file knows: a server that looks itself
            # up must not wait for a name server that the test LAN does not have.
            p = subprocess.Popen(["setpriv", "--pdeathsig", "KILL", "--", "ip", "netns", "exec", self.ns,
                                  "unshare", "--uts", "--", "sh", "-c", 'hostname "$0" && exec "$@"', self.name,
                                  *command],
                                 stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                 start_new_session=True, cwd=self.folder)
        finally:
            log.close()
        self.lan.processes.append(p)
        return p

    def listen(self, port):
        """A TCP socket listening on this machine that never accepts: clients connect (the
        system completes the handshake) and then hear nothing."""
        def make():
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind(("0.0.0.0", port))
            s.listen(16)
            return s
        s = _socket_in_namespace(self.ns, make)
        self.lan.sockets.append(s)
        return s

    def accepts(self, port):
        """Whether a connection to port on this machine succeeds now."""
        def make():
            return socket.create_connection((self.address, port), timeout=0.5)
        try:
            _socket_in_namespace(self.ns, make).close()
            return True
        except OSError:
            return False


# --- the LAN ----------------------------------------------------------------------------------

_live = set()
_counter = itertools.count(1)
_made_etc_netns = False
_STOP_SIGNALS = {signal.SIGTERM, signal.SIGHUP, signal.SIGINT}


class Lan:
    """Build with `with Lan(bindir) as lan:`; everything it made goes away on close()."""

    def __init__(self, bindir, installed=False):
        """installed: bindir holds an installed program (/usr/bin), which every host runs in
        place as an ordinary user, its files found in the share folder."""
        self.bindir = os.path.abspath(bindir)
        self.installed = installed
        for f in ("Bavardin", "BavardinReg", "BavardinQuit") + (() if installed else PICTURES):
            if not os.path.exists(os.path.join(self.bindir, f)):
                raise FileNotFoundError(os.path.join(self.bindir, f))
        self.prefix = f"bvl{os.getpid()}x{next(_counter)}-"
        self.hosts = []
        self.servers = []
        self.sockets = []
        self.processes = []
        self.peers = []
        self._namespaces = []
        self._ports = itertools.count(1)
        self._closed = False
        self.sanitizer_reports = []  # filled by close(), from every host's output
        self.root = tempfile.mkdtemp(prefix=self.prefix)
        if installed:
            os.chmod(self.root, 0o711)  # the hosts' user reaches its own folder inside
        _live.add(self)
        try:
            self.switch = self._namespace("sw")
            self._in(self.switch, "link", "add", "br0", "type", "bridge")
            self._in(self.switch, "link", "set", "br0", "up")
            self.peer_ns = self._namespace("peer")
            self._attach(self.peer_ns, PEER_ADDRESS)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _namespace(self, label):
        ns = self.prefix + label
        self._namespaces.append(ns)  # recorded first, so that close() removes it even half made
        _ip("netns", "add", ns)
        return ns

    def _in(self, ns, *args):
        _ip("-n", ns, *args)

    def _attach(self, ns, address):
        port = f"p{next(self._ports)}"
        # Both ends are created straight in their namespaces: the machine's own never sees them.
        self._in(self.switch, "link", "add", port, "type", "veth", "peer", "name", "eth0", "netns", ns)
        self._in(self.switch, "link", "set", port, "master", "br0", "up")
        self._in(ns, "link", "set", "lo", "up")
        self._in(ns, "addr", "add", address + "/24", "dev", "eth0")
        self._in(ns, "link", "set", "eth0", "up")
        self._in(ns, "route", "add", "default", "dev", "eth0")

    def check_namespace(self, ns):
        """Refuses to run anything in a namespace that this LAN did not make."""
        path = os.path.join(_NETNS_DIR, ns)
        if ns not in self._namespaces or not os.path.exists(path) or _same_netns(path, "/proc/self/ns/net"):
            raise RuntimeError(f"{ns} is not a namespace of this test LAN")

    def add_host(self, name, nickname=None, icon="", answering=False, settings=(), driver=True):
        """A new machine on the bridge with its settings written; not started yet. With
        driver=False it runs as users run it: the status socket only reads."""
        index = len(self.hosts) + 1
        if index >= 200:
            raise ValueError("too many hosts")
        ns = self._namespace(f"h{index}")
        address = SUBNET + str(index)
        self._attach(ns, address)
        folder = os.path.join(self.root, f"h{index}")
        host = Host(self, name, ns, address, folder, nickname, icon)
        host.driver = driver
        os.makedirs(host.bin)
        os.makedirs(host.runtime, mode=0o700)
        os.chmod(host.runtime, 0o700)
        if self.installed:
            for folder_path, _, files in os.walk(folder):
                for name in [folder_path] + [os.path.join(folder_path, f) for f in files]:
                    os.chown(name, INSTALLED_UID, INSTALLED_UID)
        else:
            for f in ("Bavardin",) + PICTURES + LANGUAGES + (UPDATER,):
                if f != UPDATER or os.path.exists(os.path.join(self.bindir, f)):
                    shutil.copy2(os.path.join(self.bindir, f), host.bin)
        self.hosts.append(host)
        self._write_hosts_files()
        host.set("PremierDemarrage", "sz", "NON")
        if nickname is not None:
            host.set("SurnomUtilisateur", "sz", nickname)
        if icon:
            host.set("ChoixPersonnage", "sz", icon)
        if answering:
            host.set("RepondeurActif", "dword", 1)
        for value_name, kind, value in settings:
            host.set(value_name, kind, value)
        return host

    def add_server(self, name):
        """A machine on the bridge for the tests' own servers, named in every hosts file."""
        index = len(self.servers) + 1
        ns = self._namespace(f"s{index}")
        address = SUBNET + str(210 + index)
        self._attach(ns, address)
        folder = os.path.join(self.root, f"s{index}")
        os.makedirs(folder)
        server = Server(self, name, ns, address, folder)
        self.servers.append(server)
        self._write_hosts_files()
        return server

    def add_bare_namespace(self, label="nu"):
        """A namespace with no interface up at all (not even lo), for runs without network;
        returned as a host that has nothing else."""
        ns = self._namespace(label)
        folder = os.path.join(self.root, label)
        host = Host(self, "Isole", ns, None, folder, None, "")
        os.makedirs(host.runtime, mode=0o700)
        return host

    def _write_hosts_files(self):
        global _made_etc_netns
        _made_etc_netns = _made_etc_netns or not os.path.isdir("/etc/netns")
        # Written in place, so that processes already running (which see a bind mount of the
        # file) read the new names too.
        lines = ["127.0.0.1\tlocalhost"] + [f"{h.address}\t{h.name}" for h in self.hosts + self.servers]
        text = "\n".join(lines + [f"{PEER_ADDRESS}\tpair", ""])
        for ns in [h.ns for h in self.hosts + self.servers] + [self.peer_ns]:
            folder = os.path.join("/etc/netns", ns)
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "hosts"), "w") as f:
                f.write(text)

    def peer(self):
        p = Peer(self.peer_ns)
        self.peers.append(p)
        return p

    def close(self):
        """Stops every process and removes every namespace and folder of this LAN. A stop
        signal that arrives meanwhile waits until the end, so that none of it is left behind."""
        if self._closed:
            return
        with _signals_held():
            for p in self.peers:
                p.close()
            for s in self.sockets:
                s.close()
            _stop_all(self.processes, 10.0)
            for h in self.hosts:
                if h._log:
                    h._log.close()
            self.sanitizer_reports = [r for h in self.hosts for r in h.sanitizer_reports()]
            # The switch goes last: hosts first, so that no veth end outlives its bridge.
            for ns in reversed(self._namespaces):
                _remove_namespace(ns)
            shutil.rmtree(self.root, ignore_errors=True)
            self._closed = True
            _live.discard(self)


class _signals_held:
    """Records the stop signals instead of acting on them, then delivers them again."""

    def __enter__(self):
        self.pending, self.previous = [], {}
        if threading.current_thread() is threading.main_thread():
            for sig in _STOP_SIGNALS:
                self.previous[sig] = signal.signal(sig, lambda n, _f: self.pending.append(n))

    def __exit__(self, *exc):
        for sig, handler in self.previous.items():
            signal.signal(sig, handler)
        for sig in self.pending[:1]:
            signal.raise_signal(sig)


def close_all():
    with _signals_held():
        for lan in list(_live):
            lan.close()
        if _made_etc_netns:
            try:
                os.rmdir("/etc/netns")  # only when nothing else lives there
            except OSError:
                pass


def _on_signal(signum, _frame):
    # Turned into an exception so that every finally block and cleanup runs.
    raise KeyboardInterrupt(f"signal {signum}")


def install_cleanup():
    """For the main program: closes every LAN at exit and on SIGTERM, SIGHUP and SIGINT."""
    atexit.register(close_all)
    for sig in _STOP_SIGNALS:
        signal.signal(sig, _on_signal)


# --- test cases ---------------------------------------------------------------------------------


class LanTestCase(unittest.TestCase):
    """A test on a LAN of its own, with the protocol peer; a sanitizer report of any program
    that ran on it fails the test."""

    bindir = None  # set by run()

    def setUp(self):
        self.lan = Lan(self.bindir)
        # Cleanups run last first: the LAN closes (and every program ends) before the check.
        self.addCleanup(self.assertNoSanitizerReport)
        self.addCleanup(self.lan.close)
        self.peer = self.lan.peer()

    def assertNoSanitizerReport(self):
        self.assertEqual(self.lan.sanitizer_reports, [])

    def host(self, name, nickname, **options):
        return self.lan.add_host(name, nickname=nickname, **options)

    def start(self, *hosts):
        """Starts the hosts and waits until each one's table names them all."""
        for h in hosts:
            h.start()
            h.wait_ready()
        names = sorted(h.name for h in hosts)
        self.assertTrue(wait_until(lambda: all(sorted(h.names()) == names for h in hosts), 10.0),
                        [h.names() for h in hosts])


class PingProbe:
    """Pings a host every `interval` seconds while the block runs; `latencies` holds the
    answers' times (None when none came within 5 s)."""

    def __init__(self, host, interval=0.05):
        self.host = host
        self.interval = interval
        self.latencies = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._probe, name="bvl-ping")

    def _probe(self):
        while not self._stop.is_set():
            self.latencies.append(self.host.ping(5.0))
            time.sleep(self.interval)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()

    def slower_than(self, seconds):
        return [x for x in self.latencies if x is None or x > seconds]


def run(doc, needs=()):
    """The main program of a test file: --bin names the build's folder of programs; the suite
    skips (exit code 77) without root or without one of the tools it needs."""
    import argparse
    import sys
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--bin", required=True, help="the build's folder holding Bavardin, BavardinReg, BavardinQuit")
    args, rest = parser.parse_known_args()
    LanTestCase.bindir = os.path.abspath(args.bin)
    reason = can_build_lan()
    for tool in needs:
        if reason is None and shutil.which(tool) is None:
            reason = f"{tool} is missing (scripts/install-deps.sh installs it)"
    if reason:
        print(f"LAN tests skipped: {reason}.", flush=True)
        sys.exit(77)
    install_cleanup()
    sweep_orphans()
    unittest.main(module="__main__", argv=[sys.argv[0], *rest], verbosity=2)
