#!/usr/bin/env python3
"""Removes every output of a build folder that reads a header replaced after
the output was made (tools/build.sh runs this before each build):
    tools/replaced-headers.py <build folder>

Ninja builds an output again when an input is newer than it. A package update
writes a header with the time the package gives it, usually older than what
was built from it, so Ninja would keep objects and precompiled headers made
from the old header; Clang then refuses such a precompiled header ("has been
modified since the precompiled header was built"). A file's status change
time says when it was written here, whatever time it carries: an output one
of whose inputs changed status after the output was made is removed, and
Ninja makes it again (a precompiled header takes every object that uses it
along).
"""
import os
import subprocess
import sys


def main() -> int:
    folder = sys.argv[1]
    if not os.path.exists(os.path.join(folder, "build.ninja")):
        return 0
    try:
        dump = subprocess.run(["ninja", "-C", folder, "-t", "deps"], check=True,
                              capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return 0
    changed = {}  # input -> status change time, or None when it is gone

    def changed_at(path):
        if path not in changed:
            try:
                changed[path] = os.stat(os.path.join(folder, path)).st_ctime_ns
            except OSError:
                changed[path] = None
        return changed[path]

    stale = []
    output, made = None, None
    for line in dump.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            # "<output>: #deps N, deps mtime T (VALID|STALE)"
            output = line.split(": #deps", 1)[0]
            try:
                made = os.stat(os.path.join(folder, output)).st_mtime_ns
            except OSError:
                made = None
            continue
        if made is None:
            continue
        at = changed_at(line.strip())
        if at is not None and at > made:
            stale.append(output)
            made = None  # one replaced input is enough
    for output in stale:
        try:
            os.remove(os.path.join(folder, output))
        except OSError:
            pass
    if stale:
        print(f"replaced-headers: {len(stale)} outputs read a header replaced after them;"
              " they are made again")
    return 0


if __name__ == "__main__":
    sys.exit(main())
