#!/usr/bin/env python3
"""Samples the memory of a PostgreSQL server's client backends every 20 ms until it gets SIGTERM,
then prints one line: the peak private memory (RssAnon) of any one backend, the peak of that plus
the shared buffers it had touched (RssShmem), and the peak of all backends' private memory together.

Usage: scripts/bench/server-memory.py DATA-FOLDER   (the folder with postmaster.pid)
"""
import os
import signal
import sys
import time


def children(parent):
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == parent:
                found.append(int(name))
        except OSError:
            pass
    return found


def memory(pid):
    """(RssAnon, RssShmem) in kB of a client backend, None for the server's own processes."""
    try:
        with open(f"/proc/{pid}/cmdline") as cmdline:
            title = cmdline.read()
        if "kx_central" not in title:
            return None
        values = {}
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                key, _, value = line.partition(":")
                if key in ("RssAnon", "RssShmem"):
                    values[key] = int(value.split()[0])
        return values.get("RssAnon", 0), values.get("RssShmem", 0)
    except OSError:
        return None


def main():
    with open(os.path.join(sys.argv[1], "postmaster.pid")) as pidfile:
        postmaster = int(pidfile.readline())
    peak_private = peak_with_shared = peak_all = 0
    stopped = []
    signal.signal(signal.SIGTERM, lambda *_: stopped.append(True))
    while not stopped:
        total = 0
        for pid in children(postmaster):
            sizes = memory(pid)
            if sizes:
                peak_private = max(peak_private, sizes[0])
                peak_with_shared = max(peak_with_shared, sizes[0] + sizes[1])
                total += sizes[0]
        peak_all = max(peak_all, total)
        time.sleep(0.02)
    print(f"peak of one backend: {peak_private / 1024:.0f} MB private, "
          f"{peak_with_shared / 1024:.0f} MB with the shared buffers it touched; "
          f"all backends' private memory together: {peak_all / 1024:.0f} MB")


main()
