"""Reading 8-bit RGB/RGBA PNG files (what the players write) and comparing
two pictures channel by channel, with the standard library only."""
import struct
import zlib


def read_png(path):
    """Returns (width, height, rows) with rows a list of bytearrays of RGBA."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(path + ": only 8-bit RGB or RGBA without interlacing is read")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 255
        previous = line
        if channels == 3:
            rgba = bytearray()
            for x in range(width):
                rgba += line[x * 3:x * 3 + 3] + b"\xff"
            line = rgba
        rows.append(line)
    return width, height, rows


def compare(actual_path, expected_path, tolerance, neighbourhood=0):
    """None when the pictures match within tolerance in every channel, else
    why not. With a neighbourhood n, a pixel also matches an expected pixel
    up to n pixels away in each direction (for lines that two rasterisers
    place one pixel apart)."""
    aw, ah, a = read_png(actual_path)
    ew, eh, e = read_png(expected_path)
    if (aw, ah) != (ew, eh):
        return "size %dx%d, expected %dx%d" % (aw, ah, ew, eh)
    worst, wrong, first = 0, 0, None
    for y in range(ah):
        ra, re_ = a[y], e[y]
        if ra == re_:
            continue
        for x in range(aw):
            d = max(abs(ra[x * 4 + c] - re_[x * 4 + c]) for c in range(4))
            if d <= tolerance:
                continue
            d = min(max(abs(ra[x * 4 + c] - e[ny][nx * 4 + c]) for c in range(4))
                    for ny in range(max(0, y - neighbourhood), min(ah, y + neighbourhood + 1))
                    for nx in range(max(0, x - neighbourhood), min(aw, x + neighbourhood + 1)))
            worst = max(worst, d)
            if d > tolerance:
                if wrong == 0:
                    first = (x, y)
                wrong += 1
    if wrong:
        return "%d pixels differ by more than %d (worst %d, first at %d,%d)" % (
            wrong, tolerance, worst, first[0], first[1])
    return None
