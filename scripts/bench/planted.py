#!/usr/bin/env python3
"""Compares the cards `kxaudit cards --central --format csv` found with the frauds the benchmark's
journals planted, and prints one line: each kind planted, and the cards missed, found with another
kind, or found but not planted.

Usage: scripts/bench/planted.py FOUND.csv PLANTED.csv...
"""
import csv
import sys

found = {}
for row in csv.DictReader(open(sys.argv[1])):
    found.setdefault(row["card"], set()).add(row["finding"])
planted = {}
for name in sys.argv[2:]:
    for line in open(name):
        serial, kind = line.strip().split(",")
        planted[serial] = kind
kinds = {}
for kind in planted.values():
    kinds[kind] = kinds.get(kind, 0) + 1
missed = [c for c in planted if c not in found]
wrong = [c for c in planted if c in found and found[c] != {planted[c]}]
extra = [c for c in found if c not in planted]
print("planted", dict(sorted(kinds.items())), "- found", len(found), "cards; missed", len(missed),
      "wrong kind", len(wrong), "found but not planted", len(extra))
