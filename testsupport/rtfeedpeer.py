#!/usr/bin/env python3
"""A realtime service peer for the internet feed's UDP protocol.

It builds its Blowfish tables itself: the hexadecimal digits of pi's
fraction, computed here with Machin's formula, taken as the published cipher
takes them (checked against the published test vector), and then with the
four bytes of every word reversed, as the service has them. Nothing of the
program's own constants is read.

It answers a connect request with acceptance, then sends the given lines as
numbered text events; it answers a disconnect. Every datagram it receives is
deciphered and written to the log, one JSON object a line.

    rtfeedpeer.py --key HEX10 --log FILE --ready FILE [--host H] [--port N]
                  [--line TEXT ...] [--lifetime SECONDS] [--hold-tcp]

The ready file gets the bound UDP port (and the held TCP port after it)
once the tables passed their checks; the
peer exits with 3 when they did not, and after its lifetime in any case.
"""

import argparse
import json
import os
import socket
import sys
import threading
import time

P_WORDS = 18
BOX_WORDS = 256


def pi_hex_digits(count):
    """The first count hexadecimal digits of pi's fraction."""
    guard = 8
    one = 1 << (4 * (count + guard))

    def arctan_inverse(x):
        total = term = one // x
        x2 = x * x
        n = 1
        sign = -1
        while term:
            term //= x2
            n += 2
            total += sign * (term // n)
            sign = -sign
        return total

    pi = 16 * arctan_inverse(5) - 4 * arctan_inverse(239)
    fraction = pi - 3 * one
    digits = format(fraction >> (4 * guard), "x").rjust(count, "0")
    return digits[:count]


def published_tables():
    digits = pi_hex_digits(8 * (P_WORDS + 4 * BOX_WORDS))
    words = [int(digits[i:i + 8], 16) for i in range(0, len(digits), 8)]
    p = words[:P_WORDS]
    s = [words[P_WORDS + b * BOX_WORDS:P_WORDS + (b + 1) * BOX_WORDS] for b in range(4)]
    return p, s


def reverse_bytes(word):
    return int.from_bytes(word.to_bytes(4, "big"), "little")


class Blowfish:
    """Blowfish with given initial tables; blocks as two words, each read
    in the given byte order, left word first."""

    def __init__(self, p, s, key, order):
        self.order = order
        self.p = list(p)
        self.s = [list(box) for box in s]
        if key:
            at = 0
            for i in range(P_WORDS):
                mix = 0
                for _ in range(4):
                    mix = (mix << 8) | key[at]
                    at = (at + 1) % len(key)
                self.p[i] ^= mix
        left = right = 0
        for i in range(0, P_WORDS, 2):
            left, right = self.encipher(left, right)
            self.p[i], self.p[i + 1] = left, right
        for box in self.s:
            for i in range(0, BOX_WORDS, 2):
                left, right = self.encipher(left, right)
                box[i], box[i + 1] = left, right

    def f(self, x):
        s = self.s
        h = (s[0][x >> 24] + s[1][(x >> 16) & 0xFF]) & 0xFFFFFFFF
        return ((h ^ s[2][(x >> 8) & 0xFF]) + s[3][x & 0xFF]) & 0xFFFFFFFF

    def encipher(self, left, right):
        for i in range(16):
            left ^= self.p[i]
            right ^= self.f(left)
            left, right = right, left
        left, right = right, left
        return left ^ self.p[17], right ^ self.p[16]

    def decipher(self, left, right):
        for i in range(17, 1, -1):
            left ^= self.p[i]
            right ^= self.f(left)
            left, right = right, left
        left, right = right, left
        return left ^ self.p[0], right ^ self.p[1]

    def _blocks(self, data, step):
        out = bytearray(data)
        for at in range(0, len(out) - len(out) % 8, 8):
            left = int.from_bytes(out[at:at + 4], self.order)
            right = int.from_bytes(out[at + 4:at + 8], self.order)
            left, right = step(left, right)
            out[at:at + 4] = left.to_bytes(4, self.order)
            out[at + 4:at + 8] = right.to_bytes(4, self.order)
        return bytes(out)

    def encrypt(self, data):
        return self._blocks(data, self.encipher)

    def decrypt(self, data):
        return self._blocks(data, self.decipher)


def service_cipher(key):
    p, s = published_tables()
    # The published cipher on its own test vector first: a zero key and block.
    check = Blowfish(p, s, bytes(8), "big")
    if check.encrypt(bytes(8)).hex().upper() != "4EF997456198DD78":
        raise SystemExit(3)
    p = [reverse_bytes(w) for w in p]
    s = [[reverse_bytes(w) for w in box] for box in s]
    if p[0] != 0x886A3F24:
        raise SystemExit(3)
    return Blowfish(p, s, key, "little")


def value(text, name):
    for line in text.split("\r\n"):
        field, sep, rest = line.partition("=")
        if sep and field.lower() == name.lower():
            return rest
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--key", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--ready", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--line", action="append", default=[])
    parser.add_argument("--lifetime", type=float, default=120.0)
    parser.add_argument("--hold-tcp", action="store_true",
                        help="also accept TCP connections on a port of its own and hold them silent")
    args = parser.parse_args()

    cipher = service_cipher(bytes.fromhex(args.key))
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((args.host, args.port))
    sock.settimeout(0.2)
    log = open(args.log, "a", encoding="utf-8")
    ports = [sock.getsockname()[1]]
    if args.hold_tcp:
        # A server road's connection that is accepted and never answered:
        # its handshake waits while the datagrams carry the transcript.
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind((args.host, 0))
        listener.listen(8)
        held = []

        def hold():
            while True:
                held.append(listener.accept()[0])

        threading.Thread(target=hold, daemon=True).start()
        ports.append(listener.getsockname()[1])
    ready = args.ready + ".part"
    with open(ready, "w", encoding="ascii") as out:
        out.write(" ".join(str(port) for port in ports))
    os.rename(ready, args.ready)

    def send(text, to):
        data = text.encode("latin-1")
        data += b"\0" * (-len(data) % 8)
        sock.sendto(cipher.encrypt(data), to)

    sequence = 1
    end = time.monotonic() + args.lifetime
    while time.monotonic() < end:
        try:
            data, sender = sock.recvfrom(2048)
        except socket.timeout:
            continue
        text = cipher.decrypt(data).split(b"\0", 1)[0].decode("latin-1")
        log.write(json.dumps({"size": len(data), "text": text}) + "\n")
        log.flush()
        command = (value(text, "Command") or "").lower()
        if command == "connect":
            sequence = 1
            send("Sequence=1\r\nEvent=connect\r\nStatus=OK\r\nRemoteVersion=peer\r\n", sender)
            first = int(value(text, "DepoLines") or "0")
            for number, line in enumerate(args.line, start=first + 1):
                sequence += 1
                send("Sequence=%d\r\nEvent=text\r\nDepoLines=%d\r\nText1=%s\r\n" % (sequence, number, line), sender)
                time.sleep(0.002)
        elif command == "disconnect":
            send("Event=disconnect\r\n", sender)
    return 0


if __name__ == "__main__":
    sys.exit(main())
