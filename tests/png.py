"""A small PNG reader for the screenshot tests, with the standard library's zlib: 8-bit RGB and
RGBA images, not interlaced (what raylib writes), every scanline filter undone."""
import struct
import zlib
from typing import NamedTuple

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {2: 3, 6: 4}    # colour type: RGB, RGBA


class Image(NamedTuple):
    width: int
    height: int
    channels: int
    rows: list              # one bytes object per row, channels bytes per pixel

    def pixel(self, x, y):
        """(r, g, b, a) at column x, row y (0, 0 is the top left); a is 255 in an RGB image."""
        row, i = self.rows[y], x * self.channels
        r, g, b = row[i:i + 3]
        return (r, g, b, row[i + 3] if self.channels == 4 else 255)

    def count(self, color, box=None):
        """How many pixels of the box (x0, y0, x1, y1; x1 and y1 excluded) have exactly `color`."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        return sum(self.pixel(x, y) == color for y in range(y0, y1) for x in range(x0, x1))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(data, width, height, bpp):
    stride = width * bpp
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = data[at], bytearray(data[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, previous[i - bpp] if i >= bpp else 0)) & 0xFF
            elif kind != 0:
                raise ValueError(f"unknown PNG filter {kind}")
        rows.append(bytes(line))
        previous = line
    return rows


def read_png(path):
    """The image of the PNG file at `path`; ValueError for anything but an 8-bit, non-interlaced
    RGB or RGBA PNG whose chunks are whole and whose checksums hold."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        raise ValueError(f"{path} is not a PNG file")
    at, header, compressed = len(SIGNATURE), None, bytearray()
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if len(body) != length or zlib.crc32(kind + body) != crc:
            raise ValueError(f"{path}: chunk {kind!r} is damaged")
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError(f"{path}: no IHDR chunk")
    width, height, depth, color_type, _, _, interlace = header
    if depth != 8 or color_type not in CHANNELS or interlace:
        raise ValueError(f"{path}: depth {depth}, colour type {color_type}, interlace {interlace} not supported")
    channels = CHANNELS[color_type]
    return Image(width, height, channels, _unfilter(zlib.decompress(bytes(compressed)), width, height, channels))
