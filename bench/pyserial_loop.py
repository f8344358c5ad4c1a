#!/usr/bin/python3
"""Reference loop: register reads with plain pyserial against a drive device.

usage: pyserial_loop.py DEVICE [COUNT]
Sends COUNT register-read requests (register 30: bytes 60, 0x55) one at a
time, reads the one-byte reply of each, and prints one line:
    reads_per_second=<n> cpu_us_per_read=<n> failures=<n>
"""
import sys
import termios
import time

import serial


def open_port(device):
    try:
        return serial.Serial(device, 19200, bytesize=8, parity=serial.PARITY_ODD,
                             stopbits=1, timeout=0.3)
    except (serial.SerialException, OSError, ValueError, termios.error):
        # A pseudo-terminal cannot do parity.
        return serial.Serial(device, 19200, bytesize=8, parity=serial.PARITY_NONE,
                             stopbits=1, timeout=0.3)


def main():
    device = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    port = open_port(device)
    request = bytes([60, 0x55])
    failures = 0
    wall = time.perf_counter()
    cpu = time.process_time()
    for _ in range(count):
        port.write(request)
        if len(port.read(1)) != 1:
            failures += 1
    cpu = time.process_time() - cpu
    wall = time.perf_counter() - wall
    port.close()
    print("reads_per_second=%.1f cpu_us_per_read=%.2f failures=%d"
          % (count / wall, cpu * 1e6 / count, failures))


if __name__ == "__main__":
    main()
