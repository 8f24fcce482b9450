#!/usr/bin/env python3
"""scan-tree.py ROOT FILES: the benchmark's tree on an ntfs-3g volume (streams_interface=windows).

FILES files, 50 to a folder, in folders two levels deep. One file in ten carries one to three
named streams (half of those a browser's Zone.Identifier record); one folder in seven carries a
stream; ROOT/big.bin carries one stream of 100 MB that starts like an executable, so that both
probes open it.
"""
import math
import os
import sys

root, files = sys.argv[1], int(sys.argv[2])
per_folder = 50
leaves = max(1, files // per_folder)
width = math.ceil(math.sqrt(leaves))
zone = b"[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://example.com/\r\n"
note = b"n" * 100


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


os.makedirs(root, exist_ok=True)
index = 0
for leaf in range(leaves):
    folder = os.path.join(root, "d%03d" % (leaf // width), "e%03d" % (leaf % width))
    os.makedirs(folder, exist_ok=True)
    if leaf % 7 == 0:
        write(folder + ":folder-note", note)
    for _ in range(per_folder):
        path = os.path.join(folder, "f%06d.txt" % index)
        write(path, b"x" * 64)
        if index % 10 == 0:
            carrier = index // 10
            for s in range(carrier % 3 + 1):
                if s == 0 and carrier % 2 == 0:
                    write(path + ":Zone.Identifier", zone)
                else:
                    write(path + ":s%d" % s, note)
        index += 1

chunk = b"\0" * (1 << 20)
with open(os.path.join(root, "big.bin"), "wb") as f:
    f.write(b"main")
with open(os.path.join(root, "big.bin") + ":payload", "wb") as f:
    f.write(b"MZ" + b"\0" * ((1 << 20) - 2))
    for _ in range(99):
        f.write(chunk)
print("files=%d" % index)
