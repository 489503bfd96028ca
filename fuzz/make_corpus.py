#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

The seeds are the well-formed inputs the unit tests build (packets, metadata,
conditions, feed documents, stream files, archives and recording files), a few of
their faulty variants, and nothing large. Run again after changing a format; the
output is committed."""
import gzip
import io
import os
import struct
import sys
import tarfile
import uuid
import zlib
import zipfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- Art-Net ------------------------------------------------------------------------
def art_dmx(port_address, values, length=None):
    n = len(values) if length is None else length
    return (b"Art-Net\0" + b"\x00\x50\x00\x0e\x00\x00" + struct.pack("<H", port_address)
            + struct.pack(">H", n) + values)


def art_timecode(frames, seconds, minutes, hours, kind):
    return b"Art-Net\0" + b"\x00\x97\x00\x0e\x00\x00" + bytes([frames, seconds, minutes, hours, kind])


def art_poll(flags=0, top=None, bottom=None):
    p = b"Art-Net\0" + b"\x00\x20\x00\x0e" + bytes([flags, 0])
    if top is not None:
        p += b"\x00\x00" + struct.pack(">HH", top, bottom)
    return p


# ---- sACN ---------------------------------------------------------------------------
def sacn(universe, values, priority=100, options=0, property_count=None):
    length = 126 + len(values)
    d = bytearray(126)
    struct.pack_into(">HH", d, 0, 0x0010, 0)
    d[4:16] = b"ASC-E1.17\0\0\0"
    struct.pack_into(">HI", d, 16, 0x7000 | (length - 16), 4)
    d[22:38] = b"\x5a" * 15 + b"X"
    struct.pack_into(">HI", d, 38, 0x7000 | (length - 38), 2)
    d[44:53] = b"Test desk"
    d[108] = priority
    d[111] = 7
    d[112] = options
    struct.pack_into(">H", d, 113, universe)
    struct.pack_into(">H", d, 115, 0x7000 | (length - 115))
    d[117] = 0x02
    d[118] = 0xA1
    struct.pack_into(">HHH", d, 119, 0, 1, len(values) + 1 if property_count is None else property_count)
    d[125] = 0
    return bytes(d) + values


# ---- recording files ----------------------------------------------------------------
def header(magic=0x43616765, version=0):
    return struct.pack(">ih", magic, version) + uuid.UUID("0f8fad5b-d9cb-469f-a165-70867728950e").bytes


def stream(records):
    return b"".join(b"%d\n%s\n" % (t, values.hex().encode()) for t, values in records)


def metadata(protocol="sACN", universes=((0, 40.0),), duration=1000):
    rates = ",".join('{"frame_rate":%s,"number":%d}' % (r, u) for u, r in universes)
    return ('{"description":"Seed","duration":%d,"protocol":"%s","start_timestamp":1700000000,'
            '"universes":[%s]}' % (duration, protocol, rates)).encode()


def tar_bytes(entries, compress=True):
    """entries: list of (name, bytes or None for a folder)."""
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.USTAR_FORMAT) as t:
        for name, data in entries:
            info = tarfile.TarInfo(name)
            info.mtime = 1700000000
            if data is None:
                info.type = tarfile.DIRTYPE
                info.mode = 0o755
                t.addfile(info)
            else:
                info.size = len(data)
                info.mode = 0o644
                t.addfile(info, io.BytesIO(data))
    if not compress:
        return raw.getvalue()
    return gzip.compress(raw.getvalue(), mtime=0)


def sparse_tar(name, data, real_size, rest):
    """An old GNU sparse entry whose one data region ends at real_size, then rest (tar)."""
    def octal(n, width):
        return (b"%0*o" % (width - 1, n)) + b"\0"
    h = bytearray(512)
    h[0:len(name)] = name.encode()
    h[100:108] = octal(0o644, 8)
    h[108:116] = octal(0, 8)
    h[116:124] = octal(0, 8)
    h[124:136] = octal(len(data), 12)
    h[136:148] = octal(1700000000, 12)
    h[156] = ord("S")
    h[257:265] = b"ustar  \0"
    h[386:398] = octal(real_size - len(data), 12)
    h[398:410] = octal(len(data), 12)
    h[483:495] = octal(real_size, 12)
    h[148:156] = b"        "
    h[148:156] = b"%06o\0 " % sum(h)
    return bytes(h) + data + bytes(-len(data) % 512) + rest


def zip_bytes(entries):
    raw = io.BytesIO()
    with zipfile.ZipFile(raw, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name + ("/" if data is None else ""), date_time=(2023, 11, 14, 22, 13, 20))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, b"" if data is None else data)
    return raw.getvalue()


# ---- Captured frames ----------------------------------------------------------------
def ipv4(src, dst, payload, ident=1, offset=0, more=False, proto=17):
    h = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + len(payload), ident, (0x2000 if more else 0) | offset // 8,
                    64, proto, 0, struct.pack(">I", src), struct.pack(">I", dst))
    return h + payload


def udp(sport, dport, payload):
    return struct.pack(">HHHH", sport, dport, 8 + len(payload), 0) + payload


def frames(selector, *items):
    return bytes([selector]) + b"".join(struct.pack("<H", len(f)) + f for f in items)


def main():
    a = [(0, bytes(512)), (25_000_000, bytes([255, 128, 1])), (50_000_000, bytes(range(24)))]
    b = [(0, bytes([10] * 100)), (40_000_000, bytes([11] * 100))]

    write("fuzz_artnet", "dmx-full", art_dmx(0, bytes(range(256)) * 2))
    write("fuzz_artnet", "dmx-short", art_dmx(0x0123, bytes([100] * 24)))
    write("fuzz_artnet", "dmx-length-lies", art_dmx(1, bytes(10), length=512))
    write("fuzz_artnet", "dmx-length-zero", art_dmx(1, bytes(4), length=0))
    write("fuzz_artnet", "poll", art_poll())
    write("fuzz_artnet", "poll-targeted", art_poll(0x20, 0x0200, 0x0100))
    write("fuzz_timecode", "ebu", art_timecode(0, 2, 0, 1, 1))
    write("fuzz_timecode", "film-last", art_timecode(23, 59, 59, 23, 0))
    write("fuzz_timecode", "df-tenth-minute", art_timecode(0, 0, 10, 0, 2))
    write("fuzz_timecode", "df-dropped-number", art_timecode(1, 0, 1, 0, 2))
    write("fuzz_timecode", "smpte-frame-30", art_timecode(30, 0, 0, 0, 3))
    write("fuzz_timecode", "type-4", art_timecode(0, 0, 0, 0, 4))
    write("fuzz_timecode", "short", art_timecode(0, 0, 0, 0, 1)[:18])

    write("fuzz_sacn", "data-full", sacn(1, bytes(range(256)) * 2))
    write("fuzz_sacn", "data-short", sacn(7, bytes([50] * 100)))
    write("fuzz_sacn", "terminated", sacn(3, b"", options=0x40))
    write("fuzz_sacn", "preview", sacn(2, bytes(8), options=0x80))
    write("fuzz_sacn", "count-lies", sacn(4, bytes(16), property_count=513))
    write("fuzz_sacn", "count-one-short", sacn(4, bytes(16), property_count=18))
    write("fuzz_sacn", "count-fewer", sacn(4, bytes(16), property_count=9))

    write("fuzz_projectheader", "good", header())
    write("fuzz_projectheader", "too-new", header(version=1))
    write("fuzz_projectheader", "wrong-magic", header(magic=0x1F8B0800))
    write("fuzz_projectheader", "short", header()[:9])
    write("fuzz_projectheader", "empty", b"")
    write("fuzz_projectheader", "damaged-version", header(version=-32768))

    write("fuzz_metadata", "sacn", metadata())
    write("fuzz_metadata", "artnet", metadata("Art-Net", ((0, 44.0), (0x0123, 30.5)), 90000))
    write("fuzz_metadata", "odd", '{"protocol":"art_net","universes":[{"number":70000},{"number":-1},{"number":3}],'
                                  '"duration":"long","frame_rate":1e300}')
    write("fuzz_metadata", "not-object", "[1,2]")
    write("fuzz_metadata", "start-after-2038", '{"start_timestamp":-2000000000,"universes":[{"number":4}]}')
    write("fuzz_metadata", "start-past-32-bits", '{"start_timestamp":4294967296.5}')
    write("fuzz_metadata", "timecode", '{"protocol":"sACN","universes":[{"number":0}],"timecode":['
          '{"at_ms":0,"end_ms":1200,"start":"01:00:02:00","type":"ebu"},'
          '{"at_ms":1500,"end_ms":1e300,"start":"00:01:00:00","type":"df"},{"at_ms":"x"},7]}')
    write("fuzz_metadata", "repeated-keys", '{"universes":[{"number":1}],"protocol":"sACN","universes":[{"number":2}]}')

    write("fuzz_streamformat", "records", stream(a))
    write("fuzz_streamformat", "unordered", b"50\n0a0b\n10\n0c\n10\n0d\n")
    write("fuzz_streamformat", "bad-time", b"0\nff\n-5\n00\n")
    write("fuzz_streamformat", "huge-time", b"9223372036854775807\nzz\n9223372036854775808\n00\n")
    write("fuzz_streamformat", "long-values", b"0\n01\n5\n" + b"ab" * 513 + b"\n")
    write("fuzz_streamformat", "equal-times", b"7\n01\n7\n\n7\n02\n8\n03\n")
    write("fuzz_streamformat", "cut-tail", b"0\n0102\n1000000\n")

    write("fuzz_conditions", "channel", '{"trigger":"ChannelValue","channelTriggerData":'
                                        '{"universe":511,"channelId":300,"value":77,"op":"LessThan"}}')
    write("fuzz_conditions", "after-time", '{"trigger":"AfterTime","timeTriggerData":{"timeout":90000}}')
    write("fuzz_conditions", "lenient", '{"trigger":"channel_value","channelTriggerData":{"op":"LESS_THAN",'
                                        '"channelId":70000,"universe":-3}}')
    write("fuzz_conditions", "user-stop", '{"trigger":"WaitingUserStop"}')

    release = ('<?xml version="1.0"?>\n<?StreamVersion 3?><releases>\n'
               '<message version="RC|RELEASE">m</message><message from="1.0.0" to="1.0.2">n</message>\n'
               '<release version="1.0.3"><platform os="linux"><downloadpage>https://h/page</downloadpage>'
               '<downloadfile>javascript:alert(1)</downloadfile></platform><notes>Fixes.</notes>'
               '<message>mine</message></release>\n'
               '<release version="2.0.0 BETA2"><platform os="win32"/></release>\n</releases>\n')
    write("fuzz_feed", "releases", release)
    write("fuzz_feed", "markup", "<releases><message>&lt;b&gt;new&lt;/b&gt; <![CDATA[<i>x</i>]]></message>"
                                 "<box><item/></box></releases>")
    write("fuzz_feed", "broken", "<releases><message>a</message><message>b</mess")

    files = [("recording", None), ("recording/0", stream(a)), ("recording/6", stream(b))]
    content = files + [("metadata", metadata("sACN", ((0, 40.0), (6, 25.0)), 50))]
    write("fuzz_archive", "targz", b"\x00" + tar_bytes(content))
    write("fuzz_archive", "tar", b"\x01" + tar_bytes(content, compress=False))
    write("fuzz_archive", "zip", b"\x02" + zip_bytes(content))
    write("fuzz_archive", "escape", b"\x01" + tar_bytes([("../outside", b"x"), ("/abs", b"y"), ("skip/me", b"z")],
                                                        compress=False))

    write("fuzz_tvcap", "sacn", header() + tar_bytes(content))

    # A stream of two 4096-byte segments: its first segment as the compressor writes it,
    # one with a wrong CRC-32, and one that ends in a final block.
    seg_stream = stream(a) * (9000 // len(stream(a)) + 1)
    seg_stream = seg_stream[:9000]

    def segment_file(data, offset, final=False, crc=None):
        c = zlib.compressobj(6, zlib.DEFLATED, -15)
        deflated = c.compress(data) + c.flush(zlib.Z_FINISH if final else zlib.Z_FULL_FLUSH)
        crc = zlib.crc32(data) if crc is None else crc
        return b"QVSG" + struct.pack("<qqII", offset, len(data), crc, len(deflated)) + deflated

    lead = struct.pack("<H", len(seg_stream)) + seg_stream
    write("fuzz_segments", "segment", lead + segment_file(seg_stream[:4096], 0))
    write("fuzz_segments", "wrong-crc", lead + segment_file(seg_stream[:4096], 0, crc=1))
    write("fuzz_segments", "final-block", lead + segment_file(seg_stream[:4096], 0, final=True))
    write("fuzz_segments", "short-stream", struct.pack("<H", 100) + seg_stream[:100] + segment_file(seg_stream[:100], 0))
    write("fuzz_tvcap", "artnet", header() + tar_bytes(
        [("recording", None), ("recording/291", stream(b)),
         ("metadata", metadata("Art-Net", ((291, 44.0),), 40))]))
    write("fuzz_tvcap", "missing-universe", header() + tar_bytes(
        [("recording", None), ("metadata", metadata("sACN", ((5, 40.0),), 10))]))
    write("fuzz_tvcap", "stray-entries", header() + tar_bytes(
        [("recording/0", stream(a)), ("lock", b"1\n"), ("../x", b"!"), ("metadata", metadata())]))
    write("fuzz_tvcap", "sparse", header() + gzip.compress(
        sparse_tar("recording/0", stream(a[:1]), 1 << 20, tar_bytes([("metadata", metadata())], compress=False)),
        mtime=0))
    zero_stream = tar_bytes([("recording", None), ("recording/0", bytes(4096)), ("metadata", metadata())])
    write("fuzz_tvcap", "zero-stream", header() + zero_stream)
    good = tar_bytes(content)
    write("fuzz_tvcap", "bad-checksum", header() + good[:-8] + bytes([good[-8] ^ 1]) + good[-7:])
    write("fuzz_tvcap", "truncated", header() + good[:-5])
    write("fuzz_tvcap", "not-gzip", header() + tar_bytes(content, compress=False))
    write("fuzz_archive", "targz-bad-checksum", b"\x00" + good[:-8] + bytes([good[-8] ^ 1]) + good[-7:])
    write("fuzz_archive", "targz-two-members", b"\x00" + gzip.compress(tar_bytes(content, compress=False)[:700], mtime=0)
          + gzip.compress(tar_bytes(content, compress=False)[700:], mtime=0))

    desk, group = 0xC6120002, 0xEFFF0001
    art = ipv4(desk, 0xC61200FF, udp(6454, 6454, art_dmx(1, bytes(range(64)))))
    sacn_udp = udp(50000, 5568, sacn(1, bytes(range(256)) * 2))
    write("fuzz_capture", "ethernet-artnet", frames(0, b"\x11" * 12 + b"\x08\x00" + art))
    write("fuzz_capture", "vlan-artnet", frames(0, b"\x11" * 12 + b"\x81\x00\x00\x05\x08\x00" + art))
    write("fuzz_capture", "cooked-sacn", frames(1, bytes(14) + b"\x08\x00" + ipv4(desk, group, sacn_udp)))
    write("fuzz_capture", "cooked2-sacn", frames(2, b"\x08\x00" + bytes(18) + ipv4(desk, group, sacn_udp)))
    write("fuzz_capture", "null-artnet", frames(4, b"\x02\x00\x00\x00" + art, b"\x00\x00\x00\x02" + art))
    write("fuzz_capture", "raw-fragments", frames(3, ipv4(desk, group, sacn_udp[400:], 7, 400),
                                                  ipv4(desk, group, sacn_udp[:200], 7, 0, True),
                                                  ipv4(desk, group, sacn_udp[200:400], 7, 200, True)))
    write("fuzz_capture", "raw-fragments-inconsistent", frames(3, ipv4(desk, group, sacn_udp[:200], 8, 0, True),
                                                               ipv4(desk, group, sacn_udp[200:208], 8, 200),
                                                               ipv4(desk, group, sacn_udp[200:400], 8, 200, True)))
    write("fuzz_capture", "raw-tcp-and-short", frames(3, ipv4(desk, group, bytes(20), proto=6), art[:30]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
