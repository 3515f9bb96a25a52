"""A mail check of a box of 1,000 messages by a real Bavardin process against Dovecot on a
server machine of the test LAN (needs root): the time from the click on the account to the
"1000 mails" notification (goal: 2 s), and the longest time the program's event loop went
without turning during a check (goal: 16 ms), as its own 1 ms heartbeat saw it (the test
driver's `boucle`). The answers to `ping` meanwhile are printed too; each also carries the
status socket's round trip and this script's own threads.

Usage: python3 verification.py --bin BUILD/bin [--mails 1000] [--rounds 5]
"""

import argparse
import os
import statistics
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "lan"))
import lan  # noqa: E402
from dovecot import SERVER, Dovecot, set_accounts, simple_mail  # noqa: E402
from lan import wait_until  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--mails", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    reason = lan.can_build_lan()
    if reason:
        sys.exit(f"cannot run: {reason}")
    lan.install_cleanup()
    lan.sweep_orphans()
    with lan.Lan(args.bin) as net:
        server = net.add_server(SERVER)
        dovecot = Dovecot(server)
        try:
            dovecot.add_user("alice", "secret", [simple_mail(i % 10) for i in range(args.mails)])
            dovecot.start()
            host = net.add_host("PosteA", nickname="Alice")
            set_accounts(host, [("Maison", SERVER, 110, "alice", "secret")])
            host.trust(dovecot.authority)
            host.start()
            host.wait_ready()
            expected = f"{args.mails} mail" + ("s" if args.mails > 1 else "")
            times, pings, stalls = [], [], []
            # The same probe while nothing happens: what the machine itself adds to each answer.
            with lan.PingProbe(host, interval=0.005) as calm:
                time.sleep(2.0)
            quiet = sorted(x for x in calm.latencies if x is not None)
            print(f"ping answers at rest: {len(quiet)}, median {statistics.median(quiet) * 1000:.1f} ms, "
                  f"max {quiet[-1] * 1000:.1f} ms")
            host.request("boucle")
            for r in range(args.rounds):
                host.request("boucle")
                with lan.PingProbe(host, interval=0.005) as probe:
                    t0 = time.monotonic()
                    host.click_menu("Maison")
                    # The session is under way once Dovecot logs the login (the busy icon is on
                    # by then); it is over when the icon leaves the busy picture.
                    ok = wait_until(lambda: len(dovecot.logins()) == r + 1, 30.0, interval=0.005)
                    login = time.monotonic() - t0
                    ok = ok and wait_until(lambda: host.alerts()["icone"] != "11", 60.0, interval=0.005)
                    times.append(time.monotonic() - t0)
                if not ok or host.alerts()["texte"] != expected:
                    sys.exit(f"the check did not end as expected: {host.alerts()}")
                answered = [x for x in probe.latencies if x is not None]
                stall = int(dict(host.request("boucle"))["ecart"])
                stalls.append(stall)
                print(f"round {r + 1}: {times[-1] * 1000:.0f} ms (logged in after {login * 1000:.0f} ms), "
                      f"longest event-loop stall {stall} ms, slowest ping {max(answered) * 1000:.1f} ms")
                pings += answered
                time.sleep(0.5)
            # The first round also times Dovecot's own first indexing of the box.
            print(f"check of {args.mails} messages over the test LAN: "
                  f"median {statistics.median(times) * 1000:.0f} ms, "
                  f"max {max(times) * 1000:.0f} ms ({args.rounds} rounds)")
            print(f"longest event-loop stall in the program during a check: {max(stalls)} ms (goal: 16 ms)")
            pings.sort()
            print(f"ping answers during the checks: {len(pings)}, median {statistics.median(pings) * 1000:.1f} ms, "
                  f"99th percentile {pings[int(len(pings) * 0.99)] * 1000:.1f} ms, max {pings[-1] * 1000:.1f} ms")
        finally:
            dovecot.close()


if __name__ == "__main__":
    main()
