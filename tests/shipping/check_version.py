#!/usr/bin/python3
"""Checks that the unpacked package tells one version everywhere: the version macros of its
VexilonDll.h (as the compiler expands them), the DLL's fixed file and product version and
its "FileVersion" text, the package's folder name (VexilonDll-1.0.0-win32) and the version
of its pkg-config file.

    check_version.py PACKAGE_ROOT

The compiler comes from the environment: VX_MINGW_CC.
"""

import os
import re
import subprocess
import sys

import pefile


def header_version(root):
    """The header's (major, minor, patch), and whether the preprocessor finds VX_VERSION to
    be their combination."""
    probe = ('#include "VexilonDll.h"\n'
             "VX_VERSION_MAJOR VX_VERSION_MINOR VX_VERSION_PATCH\n"
             "#if VX_VERSION == VX_VERSION_MAJOR * 10000 + VX_VERSION_MINOR * 100 + "
             "VX_VERSION_PATCH && VX_VERSION == VX_VERSION_NUMBER(VX_VERSION_MAJOR, "
             "VX_VERSION_MINOR, VX_VERSION_PATCH)\n"
             "combined\n"
             "#endif\n")
    text = subprocess.run([os.environ["VX_MINGW_CC"], "-E", "-P", "-x", "c", "-I",
                           os.path.join(root, "include"), "-"], input=probe, check=True,
                          capture_output=True, text=True).stdout
    lines = text.strip().split("\n")
    combined = lines[-1] == "combined"
    numbers = lines[-2] if combined else lines[-1]
    major, minor, patch = (int(n) for n in re.match(r"^(\d+) (\d+) (\d+)$", numbers).groups())
    return (major, minor, patch), combined


def dll_version(root):
    pe = pefile.PE(os.path.join(root, "bin", "VexilonDll.dll"))
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = {
        "file": (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                 fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF),
        "product": (fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF,
                    fixed.ProductVersionLS >> 16, fixed.ProductVersionLS & 0xFFFF),
    }
    text = None
    for info in pe.FileInfo[0]:
        for table in getattr(info, "StringTable", []):
            text = table.entries.get(b"FileVersion", text)
    return numbers, text.decode() if text else None


def main():
    root = sys.argv[1]
    failures = []
    (major, minor, patch), combined = header_version(root)
    version = f"{major}.{minor}.{patch}"
    if not combined:
        failures.append(f"VX_VERSION is not major * 10000 + minor * 100 + patch for {version}")

    numbers, text = dll_version(root)
    for kind, value in numbers.items():
        if value != (major, minor, patch, 0):
            failures.append(f"the DLL's fixed {kind} version is {value}, the header's {version}")
    if text != f"{major}.{minor:02d}":
        failures.append(f"the DLL's FileVersion is '{text}', the header's {version}")

    folder = os.path.basename(os.path.normpath(root))
    if not re.fullmatch(rf"VexilonDll-{re.escape(version)}-win(32|64)", folder):
        failures.append(f"the package is named {folder}, the header's version is {version}")

    with open(os.path.join(root, "lib", "pkgconfig", "VexilonDll.pc")) as f:
        pc_version = re.search(r"^Version: (.*)$", f.read(), re.M).group(1)
    if pc_version != version:
        failures.append(f"VexilonDll.pc gives version {pc_version}, the header {version}")

    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print(f"version {version} in the header, the DLL ({text}), {folder} "
          "and VexilonDll.pc")


if __name__ == "__main__":
    main()
