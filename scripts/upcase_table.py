#!/usr/bin/env python3
"""Prints the table of src/platform/name_order.cpp: the simple upper-case
mapping of every UTF-16 code unit (the Basic Multilingual Plane) from the
Unicode Character Database, as runs {first, last, step, delta}: every
`step`-th unit from `first` to `last` maps to itself plus `delta`. This is
the mapping an NTFS volume's upcase table holds (one unit to one unit, no
locale); characters outside the plane are two units that map to themselves.

Usage: scripts/upcase_table.py [UnicodeData.txt]
       (default /usr/share/unicode/UnicodeData.txt, Debian's unicode-data)"""

import sys


def simple_upper(path):
    """{unit: upper} for the BMP units that have a simple upper-case mapping
    within the BMP."""
    mapping = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            fields = line.split(";")
            unit = int(fields[0], 16)
            if unit <= 0xFFFF and fields[12]:
                upper = int(fields[12], 16)
                if upper <= 0xFFFF:
                    mapping[unit] = upper
    return mapping


def runs(mapping):
    """Runs of units with the same delta, one apart or two apart."""
    result = []
    for unit, upper in sorted(mapping.items()):
        delta = upper - unit
        if result:
            first, last, step, d = result[-1]
            gap = unit - last
            if d == delta and ((step == 0 and gap in (1, 2)) or (step and gap == step)):
                result[-1] = [first, unit, gap, d]
                continue
        result.append([unit, unit, 0, delta])
    for r in result:
        r[2] = r[2] or 1
    return result


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/UnicodeData.txt"
    mapping = simple_upper(path)
    table = runs(mapping)
    # The runs must give back exactly the mapping.
    expanded = {u: u + d for first, last, step, d in table for u in range(first, last + 1, step)}
    assert expanded == mapping
    for first, last, step, delta in table:
        print("    {0x%04X, 0x%04X, %d, %d}," % (first, last, step, delta))


if __name__ == "__main__":
    main()
