#!/usr/bin/env python3
"""Writes recording files whose streams are zeros: small files that unpack to gigabytes.

make_bombs.py OUT.tvcap SIZE_MIB COUNT [records]  ->  COUNT streams recording/0.. of
SIZE_MIB MiB each; with "records" the streams are valid records (time 0, 512 values), so
only the free-space rule stops them.
  make_bombs.py zero4g.tvcap 4096 1        # 4.2 MB file, one 4 GiB stream
  make_bombs.py zero16x1g.tvcap 1024 16    # 16.7 MB file, 16 streams of 1 GiB
The deflate data of 64 MiB of zeros is made once and repeated (each piece ends in a full
flush, so pieces stand alone); the gzip trailer carries the right CRC and length."""
import struct, sys, tarfile, uuid, zlib

CHUNK = 64 << 20

def piece(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush(zlib.Z_FULL_FLUSH)

def main():
    out, size_mib, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    records = len(sys.argv) > 4 and sys.argv[4] == "records"
    size = size_mib << 20
    zeros = bytes(CHUNK)
    if records:  # valid records (time 0, 512 values) instead of zeros; size rounded to whole pieces
        zeros = (b"0\n" + b"00" * 512 + b"\n") * 65536
        size = max(1, size // len(zeros)) * len(zeros)
    zero_piece = piece(zeros)
    zero_crc_cache = {}
    crc = 0
    total = 0
    with open(out, "wb") as f:
        f.write(struct.pack(">ih", 0x43616765, 0) + uuid.uuid4().bytes)
        f.write(b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03")
        def plain(data):
            nonlocal crc, total
            crc = zlib.crc32(data, crc)
            total += len(data)
            f.write(piece(data))
        def tarinfo(name, length, kind=tarfile.REGTYPE):
            t = tarfile.TarInfo(name)
            t.size = length
            t.type = kind
            t.mode = 0o644 if kind == tarfile.REGTYPE else 0o755
            return t.tobuf(format=tarfile.GNU_FORMAT)
        plain(tarinfo("recording", 0, tarfile.DIRTYPE))
        for u in range(count):
            plain(tarinfo("recording/%d" % u, size))
            left = size
            while left >= len(zeros):
                crc = zlib.crc32(zeros, crc)
                total += len(zeros)
                f.write(zero_piece)
                left -= len(zeros)
            if left:
                plain(bytes(left))
        meta = ('{"description":"bomb","duration":1000,"protocol":"sACN","start_timestamp":1700000000,'
                '"universes":[%s]}' % ",".join('{"frame_rate":40,"number":%d}' % u for u in range(count))).encode()
        plain(tarinfo("metadata", len(meta)) + meta + bytes(-len(meta) % 512) + bytes(1024))
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        f.write(c.flush(zlib.Z_FINISH))
        f.write(struct.pack("<II", crc & 0xffffffff, total & 0xffffffff))

if __name__ == "__main__":
    main()
