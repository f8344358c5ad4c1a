"""Null-modem bridge of two pseudo-terminals for the Wine serial tests.

wine-serial-bridge.py LINK_A LINK_B: makes two pseudo-terminals, links their
client devices at LINK_A and LINK_B (a Wine prefix's dosdevices/comN) and
copies every byte written on one to the other until terminated.
"""
import os
import select
import signal
import sys
import termios
import tty


def main():
    links = sys.argv[1:3]
    pairs = [os.openpty() for _ in links]
    for (master, client), link in zip(pairs, links):
        tty.setraw(master)
        tty.setraw(client)
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(os.ttyname(client), link)
    # The client ends stay open here too, so a port can be closed and
    # reopened without the pseudo-terminal hanging up.
    masters = [m for m, _ in pairs]
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        while True:
            ready, _, _ = select.select(masters, [], [])
            for m in ready:
                data = os.read(m, 4096)
                other = masters[1] if m == masters[0] else masters[0]
                os.write(other, data)
    finally:
        for link in links:
            if os.path.lexists(link):
                os.unlink(link)


if __name__ == "__main__":
    main()
