#!/usr/bin/env python3
"""The contents of the ZIP test archives, and the AE-1 forms of WinZip AES archives.

    samples.py write FOLDER         writes the member files that make.sh packs
    samples.py ae1 IN PLAIN OUT [badcrc]
        rewrites IN, a one-member AE-2 archive of the file PLAIN, as OUT in AE-1: vendor version
        1 and PLAIN's CRC in both headers (that CRC with its bits flipped for badcrc); the
        encrypted data and its authentication code stay as they were

ZipMemberDataTest.cpp makes the same contents to compare with: Text(n) is lines of words picked
by a linear congruential generator from seed 1, cut to n bytes; Noise(n) is n bytes of the same
generator from seed 2.
"""
import os
import struct
import subprocess
import sys
import zlib

WORDS = ["압축", "파일", "풀기", "日本語", "文字", "漢字", "中文", "名稱",
         "archive", "member", "data", "block", "한글", "テスト", "编码", "zip"]


class Lcg:
    def __init__(self, seed):
        self.x = seed

    def next(self):
        self.x = (self.x * 1103515245 + 12345) & 0x7FFFFFFF
        return self.x >> 16


def text(n):
    lcg, out, line = Lcg(1), bytearray(), 0
    while len(out) < n:
        words = " ".join(WORDS[lcg.next() % len(WORDS)] for _ in range(8))
        out += ("%06d %s\n" % (line, words)).encode("utf-8")
        line += 1
    return bytes(out[:n])


def noise(n):
    lcg = Lcg(2)
    return bytes(lcg.next() & 0xFF for _ in range(n))


# Noise and text seen again 43000 bytes on, farther back than Deflate's 32 KiB window reaches
# and within Deflate64's 64 KiB.
def far():
    return noise(3000) + text(40000) + noise(3000) + text(107000)


SAMPLES = {
    "far.txt": far,
    "mid.txt": lambda: text(70000),
    "small.txt": lambda: text(3000),
    "noise.bin": lambda: noise(70000),
    "hello.txt": lambda: b"hello, world\n",
}


def write(folder):
    for name, make in SAMPLES.items():
        with open("%s/%s" % (folder, name), "wb") as f:
            f.write(make())


def ae1(source, plain, target, bad_crc):
    data = bytearray(open(source, "rb").read())
    local = data.find(b"PK\x03\x04")
    central = data.find(b"PK\x01\x02")
    assert local == 0 and central > 0 and data.count(b"PK\x01\x02") == 1
    assert struct.unpack_from("<H", data, local + 8)[0] == 99
    crc = zlib.crc32(open(plain, "rb").read())
    if bad_crc:
        crc ^= 0xFFFFFFFF
    # Where the CRC, the name and extra lengths and the name are in each header.
    for header, crc_at, lengths_at, name_at in ((local, 14, 26, 30), (central, 16, 28, 46)):
        n, e = struct.unpack_from("<HH", data, header + lengths_at)
        struct.pack_into("<I", data, header + crc_at, crc)
        at, end = header + name_at + n, header + name_at + n + e
        while at + 4 <= end:
            tag, size = struct.unpack_from("<HH", data, at)
            if tag == 0x9901:
                assert struct.unpack_from("<H", data, at + 4)[0] == 2
                struct.pack_into("<H", data, at + 4, 1)
            at += 4 + size
    open(target, "wb").write(data)


def crc_table():
    table = []
    for n in range(256):
        c = n
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        table.append(c)
    return table


CRC_TABLE = crc_table()


# The last byte of a ZipCrypto header decrypted with `password` (bytes).
def check_byte(password, header):
    keys = [305419896, 591751049, 878082192]

    def update(b):
        keys[0] = CRC_TABLE[(keys[0] ^ b) & 0xFF] ^ (keys[0] >> 8)
        keys[1] = ((keys[1] + (keys[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        keys[2] = CRC_TABLE[(keys[2] ^ (keys[1] >> 24)) & 0xFF] ^ (keys[2] >> 8)

    for b in password:
        update(b)
    plain = 0
    for c in header:
        t = (keys[2] & 0xFFFF) | 2
        plain = c ^ (((t * (t ^ 1)) >> 8) & 0xFF)
        update(plain)
    return plain


def twin(target, plain):
    n = 0
    while True:
        password = "パスワード%d" % n
        if os.path.exists(target):
            os.remove(target)
        subprocess.run(["zip", "-q", "-P", password.encode("utf-8"), target, plain], check=True)
        data = open(target, "rb").read()
        flags, _, time, _, crc = struct.unpack_from("<HHHHI", data, 6)
        name_len, extra_len = struct.unpack_from("<HH", data, 26)
        header = data[30 + name_len + extra_len:][:12]
        checks = {crc >> 24} | ({time >> 8} if flags & 8 else set())
        if check_byte(password.encode("cp932"), header) in checks:
            print(password)
            return
        n += 1


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
    elif sys.argv[1] == "ae1":
        ae1(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:] == ["badcrc"])
    elif sys.argv[1] == "twin":
        twin(sys.argv[2], sys.argv[3])
