#!/usr/bin/env python3
"""Writes depth files of 32-byte records (refid, from, to, depth; little-endian 64-bit) as
plaincover --binary 1 writes them: runs of 1 to 40 positions with random depths covering three
references whose lengths add up to POSITIONS.

usage: covercombine_gen.py POSITIONS SEED OUT
"""
import random
import struct
import sys


def main():
    positions, seed, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(seed)
    lengths = [positions // 2, positions // 3, positions - positions // 2 - positions // 3]
    pack = struct.Struct('<4Q').pack
    with open(out, 'wb') as f:
        buf = []
        for refid, length in enumerate(lengths):
            p = 0
            while p < length:
                e = min(length, p + rng.randint(1, 40))
                buf.append(pack(refid, p, e, rng.randint(0, 60)))
                p = e
                if len(buf) >= 65536:
                    f.write(b''.join(buf))
                    buf = []
        f.write(b''.join(buf))


if __name__ == '__main__':
    main()
