#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def record(kind, name, value):
    return bytes([kind]) + struct.pack(">II", len(name), len(value)) + name + value


def packet(type_code, records=()):
    body = struct.pack(">I", type_code) + b"".join(records)
    length = 16 + len(body)
    body += b"\xff" * (-length % 4)
    length += -length % 4
    return b"~KVMSG@$" + struct.pack(">II", length, zlib.crc32(body)) + body


def cluster(cid, name, delta=0):
    return b"CL$T" + struct.pack("<IIi", 16 + len(name) + delta, len(name), cid) + name


def cluster_user(uid, name, email, level=2, reset=1):
    return (b"CU$R" + struct.pack("<IIIiiiii", 36 + len(name) + len(email), len(name),
                                  len(email), -5, 6, uid, level, reset) + name + email)


def user(uid, name, email):
    return (b"U$3R" + struct.pack("<IIIiBB", 22 + len(name) + len(email), len(name),
                                  len(email), uid, 1, 0) + name + email)


def header(length):
    return b"~KVMSG@$" + struct.pack(">I", length)


TELEMETRY = packet(23, [record(48, b"radio", struct.pack(">i", 12)),
                        record(64, b"data", bytes(range(64)))])
PACKETS = {
    "keepalive": packet(24),
    "one-u8": packet(1, [record(1, b"a", b"\x2a")]),
    "i16-u16": packet(3, [record(2, b"u", b"\xff\xfe"), record(32, b"i", b"\xff\xfe")]),
    "i32list": packet(17, [record(49, b"l", struct.pack("<ii", 1, 2))]),
    "field-order": packet(5, [record(1, b"B", b"\x01"), record(1, b"a", b"\x02"),
                              record(48, b"c", struct.pack(">i", -3)), record(64, b"b", b"hi"),
                              record(49, b"x", struct.pack("<i", 5)), record(82, b"s", b"\x09"),
                              record(80, b"z", b"\x00\x01")]),
    "telemetry": TELEMETRY,
    "cluster-list": packet(13, [record(82, b"clusters",
                                       cluster(7, b"Team") + cluster(8, b"Crew"))]),
    "cluster-users": packet(18, [record(48, b"me", struct.pack(">i", 31)),
                                 record(82, b"invites", b""),
                                 record(82, b"users", cluster_user(31, b"ann", b"a@b.c") +
                                        cluster_user(32, b"bob", b"b@b.c", 0, 0))]),
    "user-join-cluster": packet(26, [record(64, b"email", b"c@b.c"),
                                     record(82, b"_", user(40, b"cy", b"c@b.c"))]),
}
BAD_CRC = bytearray(TELEMETRY)
BAD_CRC[-1] ^= 1
BAD_MAGIC = b"~KVMSG@#" + TELEMETRY[8:12]

SEEDS = {
    "fuzz_email_check": {
        "dotted": b"first.middle.last@example.org",
        "hyphenated-domain": b"ops@korvane-radio.example",
        "apostrophe": b"o'brien@example.org",
        "hyphen-first": b"joe@-example.org",
        "no-dot": b"joe@localhost",
    },
    "fuzz_message_unpack": dict(
        [(name, b"\x00" + data[12:]) for name, data in PACKETS.items()] +
        [("telemetry-crc-fixed", b"\x01" + b"\x00" * 4 + TELEMETRY[16:])]),
    "fuzz_message_receiver": dict(
        [(name, b"\xff" + data) for name, data in PACKETS.items()] +
        [("one-byte-arrivals", b"\x00" + TELEMETRY),
         ("two-packets", b"\xff" + TELEMETRY + PACKETS["keepalive"]),
         ("bad-magic-then-good", b"\xff" + BAD_MAGIC + TELEMETRY),
         ("bad-crc-then-good", b"\xff" + bytes(BAD_CRC) + TELEMETRY),
         ("length-0", b"\xff" + header(0) + TELEMETRY),
         ("length-19", b"\xff" + header(19) + TELEMETRY),
         ("length-65537", b"\xff" + header(65537) + TELEMETRY),
         ("closed-mid-body", b"\x07" + TELEMETRY[:40])]),
    "fuzz_records": {
        "cluster": cluster(7, b"Team"),
        "clusters": cluster(7, b"Team") + cluster(8, b"Crew"),
        "clusters-third-wrong-tag": cluster(1, b"a") + cluster(2, b"b") + b"CL$X" +
                                    cluster(3, b"c")[4:],
        "cluster-total-21": cluster(7, b"Team", 1),
        "cluster-users": cluster_user(31, b"ann", b"a@b.c") + cluster_user(32, b"", b""),
        "user": user(40, b"cy", b"c@b.c"),
        "user-21-bytes": user(40, b"", b"")[:21],
    },
}

for target, seeds in SEEDS.items():
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
