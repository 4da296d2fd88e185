#!/usr/bin/env python3
"""Makes the report's standard picture Images/RptTranscript.bmp: a 32 x 32
24-bit BMP of a transcript page (a white sheet with ruled text lines and a
blue margin), written byte by byte so that no imaging library is needed."""
import struct
import sys

W = H = 32


def pixel(x, y):
    # y counts from the top; the page is inset one pixel with a grey edge.
    if x in (3, 28) or y in (1, 30):
        return (128, 128, 128)
    if x < 3 or x > 28 or y < 1 or y > 30:
        return (255, 255, 255)
    if x == 7:
        return (200, 80, 40)  # margin rule (BGR: blue)
    if y % 4 == 0 and 9 <= x <= 25:
        return (64, 64, 64)
    return (255, 255, 255)


def main(path):
    row = (W * 3 + 3) // 4 * 4
    pixels = bytearray()
    for y in range(H - 1, -1, -1):  # bottom-up rows
        line = bytearray()
        for x in range(W):
            line += bytes(pixel(x, y))
        line += b"\0" * (row - len(line))
        pixels += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Images/RptTranscript.bmp")
