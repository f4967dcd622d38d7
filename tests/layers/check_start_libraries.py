#!/usr/bin/env python3
"""Checks what the program loads at its start and what its modules need of it.

Usage: check_start_libraries.py <program> <module folder>

The program's start loads no library that a module brings at its first use:
Qt's network library and what it needs (Kerberos, the proxy library) come
with the network module (runtime/net.h) at the first request or connection,
the QR encoder with the QR module at the first code. And every symbol of
ours that a module takes from whoever loads it (the runtime's, rt::) is
exported by the program (macos/Runner/module_exports.list), so the module
loads in the program as it does in the tests. Prints each offence and exits 1
when there is one.
"""
import os
import re
import subprocess
import sys

# Libraries the first frame never needs, which come with modules: the
# network stack with the network module, the QR encoder with the QR module.
NOT_AT_START = ("libQt6Network.so", "libgssapi_krb5.so", "libkrb5.so", "libproxy.so", "libqrencode.so")
# Symbols of ours a module may take from the program: the runtime's.
OURS = re.compile(r"^_Z(N|NK|TVN|TIN|TSN|ThnN)2rt")


def loaded_at_start(program):
    env = dict(os.environ, LD_TRACE_LOADED_OBJECTS="1")
    out = subprocess.run([program], env=env, capture_output=True, text=True, check=True).stdout
    return [line.split()[0] for line in out.splitlines() if line.strip()]


def dynamic_symbols(path, defined):
    flag = "--defined-only" if defined else "--undefined-only"
    out = subprocess.run(["nm", "-D", flag, path], capture_output=True, text=True, check=True).stdout
    return {line.split()[-1].split("@")[0] for line in out.splitlines() if line.strip()}


def check(program, modules):
    offences = []
    for lib in loaded_at_start(program):
        if lib.startswith(NOT_AT_START):
            offences.append(f"{program}: loads {lib} at start: it comes with its module")
    exported = dynamic_symbols(program, True)
    for name in sorted(os.listdir(modules)):
        if not (name.startswith("libmer_") and name.endswith(".so")):
            continue
        for sym in sorted(dynamic_symbols(os.path.join(modules, name), False)):
            if OURS.match(sym) and sym not in exported:
                offences.append(f"{name}: needs {sym}, which the program does not export "
                                "(macos/Runner/module_exports.list)")
    return offences


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    offences = check(argv[1], argv[2])
    for o in offences:
        print(o)
    if not offences:
        print("start libraries: none that a module brings; modules: all they need is exported")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
