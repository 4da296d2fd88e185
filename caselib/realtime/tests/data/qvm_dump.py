#!/usr/bin/env python3
"""Prints a realtime message store (.qvm) as text, one line per item.

Read from the file layout alone: the header, then records of an owner
identifier, a header block, a body block and an optional annotation block,
each block skipped by its own length. Lengths that do not add up are
reported as errors, so a test sees them.
"""
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    if data[:4] != b"QVIM":
        print("error not a store")
        return 1
    kind, version, hlen, count, hidden = struct.unpack_from("<BBIII", data, 4)
    print(f"header kind={kind} version={version} length={hlen} count={count} hidden={hidden}")
    pos = max(hlen, 18)
    while pos < len(data):
        start = pos
        kind, version, rlen = struct.unpack_from("<BBI", data, pos)
        pos += 6
        n = data[pos]
        owner = data[pos + 1:pos + 1 + n]
        pos += 1 + n
        hb = pos
        k3, v3, blen, state, when, number, naddr = struct.unpack_from("<BBIHIIH", data, pos)
        pos += 18
        addressees = []
        for _ in range(naddr):
            idlen = data[pos]
            ident = data[pos + 1:pos + 1 + idlen]
            pos += 1 + idlen
            (namelen,) = struct.unpack_from("<H", data, pos)
            name = data[pos + 2:pos + 2 + namelen]
            pos += 2 + namelen
            addressees.append(f"{ident.hex()}:{name.decode('latin-1')}")
        colour = data[pos] | (data[pos + 1] << 8) | (data[pos + 2] << 16)
        pos += 3
        if pos - hb != blen or k3 != 3:
            print(f"error header block length {blen} != {pos - hb}")
        bb = pos
        k4, v4, bodylen, tag1, len1 = struct.unpack_from("<BBIBI", data, pos)
        pos += 11
        body1 = data[pos:pos + len1]
        pos += len1
        tag2, len2 = struct.unpack_from("<BI", data, pos)
        pos += 5
        body2 = data[pos:pos + len2]
        pos += len2
        if k4 != 4 or tag1 != 1 or tag2 != 2 or pos - bb != bodylen or bodylen != len1 + len2 + 16:
            print(f"error body block length {bodylen}")
        print(f"record owner={owner.hex()} length={rlen} state={state} time={when} number={number} "
              f"colour={colour:06x} to=[{','.join(addressees)}] body1={body1.decode('latin-1')} "
              f"body2={body2.decode('latin-1')}")
        if pos < start + rlen:
            ab = pos
            k5, v5, alen = struct.unpack_from("<BBI", data, pos)
            pos += 6
            ids = []
            for _ in range(2):
                idlen = data[pos]
                ids.append(data[pos + 1:pos + 1 + idlen].hex())
                pos += 1 + idlen
            a1, a2, b1, b2 = struct.unpack_from("<IHIH", data, pos)
            pos += 12
            (tlen,) = struct.unpack_from("<H", data, pos)
            text = data[pos + 2:pos + 2 + tlen]
            pos += 2 + tlen
            (nitems,) = struct.unpack_from("<H", data, pos)
            pos += 2
            items = []
            for _ in range(nitems):
                (ilen,) = struct.unpack_from("<H", data, pos)
                items.append(data[pos + 2:pos + 2 + ilen].decode("latin-1"))
                pos += 2 + ilen
            if k5 != 5 or pos - ab != alen:
                print(f"error annotation block length {alen} != {pos - ab}")
            print(f"annotation ids={ids[0]},{ids[1]} from={a1}.{a2} to={b1}.{b2} "
                  f"text={text.decode('latin-1')} items={'|'.join(items)}")
        if pos != start + rlen:
            print(f"error record length {rlen} != {pos - start}")
        pos = start + rlen
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
