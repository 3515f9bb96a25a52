"""Message latency of real Bavardin processes on the test LAN (needs root).

A person on PosteA writes to PosteB through the composer, as the test driver does it; the time
runs from the click on "Envoyer" (the driver's answer, just before the click runs) to the moment
the message's file exists on PosteB (the notification is raised in the same handling, right
after). Goal: p99 <= 20 ms over 1,000 messages.

Usage: python3 latence.py --bin BUILD/bin [--messages 1000]
"""

import argparse
import os
import statistics
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "lan"))
import lan  # noqa: E402
from lan import wait_until  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--messages", type=int, default=1000)
    args = parser.parse_args()
    reason = lan.can_build_lan()
    if reason:
        print(f"skipped: {reason}")
        return 0
    lan.install_cleanup()
    lan.sweep_orphans()
    with lan.Lan(args.bin) as net:
        a = net.add_host("PosteA", nickname="Alice")
        b = net.add_host("PosteB", nickname="Bruno")
        for h in (a, b):
            h.start()
            h.wait_ready()
        if not wait_until(lambda: sorted(a.names()) == ["PosteA", "PosteB"], 10.0):
            print("the two machines did not see each other")
            return 1
        latencies = []
        for i in range(args.messages):
            a.click_menu("Bruno sur PosteB")
            a.wait_shown("Form_chat")
            a.request("saisir", "Form_chat", "RichEdit_ContenuMessage", f"Message numéro {i}, avec des accents : é à ù.")
            path = os.path.join(b.chat_folder, f"{i}.bavardin")
            t0 = time.monotonic()
            a.request("cliquer", "Form_chat", "Button_ChatEnvoyer")
            while not os.path.exists(path):
                if time.monotonic() - t0 > 10:
                    print(f"message {i} never arrived:\n{b.log()}")
                    return 1
                time.sleep(0.0002)
            latencies.append((time.monotonic() - t0) * 1000)
            # The window closes after each send; wait for it, so the next one starts clean.
            wait_until(lambda: not a.shown("Form_chat"), 5.0)
        latencies.sort()
        p = lambda q: latencies[min(len(latencies) - 1, int(q * len(latencies)))]  # noqa: E731
        print(f"{len(latencies)} messages A -> B: median {statistics.median(latencies):.2f} ms, "
              f"p90 {p(0.90):.2f} ms, p99 {p(0.99):.2f} ms, worst {latencies[-1]:.2f} ms "
              f"(goal p99 <= 20 ms: {'met' if p(0.99) <= 20 else 'NOT met'})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
