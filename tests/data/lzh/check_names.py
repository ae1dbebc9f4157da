#!/usr/bin/env python3
"""Walks the headers of the LZH test archives and checks that the stored names
are the code-page bytes of the intended names, trail bytes 0x5C and 0x7C
included, with the separator that the header level uses."""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# archive: (Python codec, header level, [(member, method)]); folders end in "/".
CP932 = [("表示.txt", "lh5"), ("ポイント.txt", "lh5"), ("ソフト/", "lhd"),
         ("ソフト/能力.txt", "lh5"), ("予定表/", "lhd"), ("予定表/表示.txt", "lh5"),
         ("空.txt", "lh0"), ("100%完了.txt", "lh5")]
CP936 = [("東方.txt", "lh5"), ("中文.txt", "lh5"), ("運動/", "lhd"),
         ("運動/誠信.txt", "lh5"), ("空文件.txt", "lh0"), ("100%完成.txt", "lh5")]
CP950 = [("許功蓋.txt", "lh5"), ("會議.txt", "lh5"), ("功課/", "lhd"),
         ("功課/蓋章.txt", "lh5"), ("成功/", "lhd"), ("成功/四年級.txt", "lh5"),
         ("空檔案.txt", "lh0"), ("100%完成.txt", "lh5")]
CP949 = [("한글.txt", "lh5"), ("쏼라쏼라.txt", "lh5"), ("요리/", "lhd"),
         ("요리/똠얌꿍.txt", "lh5"), ("똠방각하/", "lhd"), ("똠방각하/한글.txt", "lh5"),
         ("빈파일.txt", "lh0"), ("100%완료.txt", "lh5")]


def stored(members):
    return [(m, "lh0" if k == "lh5" else k) for m, k in members]


EXPECTED = {
    "cp932.lzh": ("cp932", 2, CP932),
    "cp932_level0.lzh": ("cp932", 0, CP932),
    "cp936.lzh": ("cp936", 2, CP936),
    "cp936_level1_lh0.lzh": ("cp936", 1, stored(CP936)),
    "cp950.lzh": ("cp950", 2, CP950),
    "cp950_level0_lh0.lzh": ("cp950", 0, stored(CP950)),
    "cp949.lzh": ("cp949", 2, CP949),
}


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def extensions(buf, pos, size):
    """Yields (offset, type, data) of the chain of extended headers at pos."""
    while size:
        yield pos, buf[pos], buf[pos + 1:pos + size - 2]
        pos, size = pos + size, struct.unpack_from("<H", buf, pos + size - 2)[0]


def headers(buf):
    """Yields (level, method, original size, raw path) per member; level 1 and 2
    paths are the folder extension, whose separator is 0xFF, then the name."""
    pos = 0
    while pos < len(buf) and buf[pos]:
        level = buf[pos + 20]
        method = buf[pos + 2:pos + 7].decode("ascii").strip("-")
        packed, original = struct.unpack_from("<II", buf, pos + 7)
        if level in (0, 1):
            size = buf[pos]
            if sum(buf[pos + 2:pos + 2 + size]) & 0xFF != buf[pos + 1]:
                raise ValueError(f"bad checksum at {pos}")
            name = buf[pos + 22:pos + 22 + buf[pos + 21]]
            if level == 0:
                yield level, method, original, name
                pos += size + 2 + packed
                continue
            base = pos + size + 2
            exts = extensions(buf, base, struct.unpack_from("<H", buf, base - 2)[0])
            nxt = base + packed
        elif level == 2:
            size = struct.unpack_from("<H", buf, pos)[0]
            header = bytearray(buf[pos:pos + size])
            exts = list(extensions(buf, pos + 26, struct.unpack_from("<H", buf, pos + 24)[0]))
            crc_at = next(at for at, kind, _ in exts if kind == 0) + 1 - pos
            want = struct.unpack_from("<H", header, crc_at)[0]
            header[crc_at:crc_at + 2] = b"\0\0"
            if crc16(header) != want:
                raise ValueError(f"bad header CRC at {pos}")
            name = b""
            nxt = pos + size + packed
        else:
            raise ValueError(f"level {level} at {pos}")
        folder = b""
        for _, kind, data in exts:
            if kind == 1:
                name = data
            elif kind == 2:
                folder = data
        yield level, method, original, folder + name
        pos = nxt


def intended(member, codec, level):
    sep = b"\\" if level == 0 else b"\xff"
    return sep.join(part.encode(codec) for part in member.split("/"))


def check(archive):
    codec, level, members = EXPECTED[archive]
    with open(os.path.join(HERE, archive), "rb") as f:
        found = list(headers(f.read()))
    print(f"{archive}  ({codec})")
    ok = len(found) == len(members)
    for (got_level, method, size, raw), (member, want_method) in zip(found, members):
        good = (got_level == level and method == want_method
                and raw == intended(member, codec, level))
        ok = ok and good
        print(f"  {'ok ' if good else 'BAD'} level {got_level} {method} {size:4d}  "
              f"{member:<14}  {raw.hex(' ')}")
    return ok


def main():
    results = [check(name) for name in sorted(EXPECTED)]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
