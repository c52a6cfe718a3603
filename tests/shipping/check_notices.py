#!/usr/bin/python3
"""Holds the unpacked package's THIRD-PARTY-NOTICES against what the build put into its
programs, and checks that LICENSE is there.

    check_notices.py PACKAGE_ROOT BUILD_DIR PACKAGE_ARCH FAST_FLOAT_VERSION FAST_FLOAT_DIR
                     NINJA PROGRAM=LINK_MAP...

What each program is made of comes from its link map (every input section of a size) and,
for the header-only fast_float, from the headers that ninja recorded for each object the map
names. Each input outside the build tree belongs to a component: the MinGW-w64 runtime
(/usr/<triplet>/lib), its gdtoa part (the libmingwex members of gdtoa and mingw_pformat),
the GCC runtime libraries (/usr/lib/gcc/<triplet>); anything else fails. The notices must
name exactly the components found, each "In:" exactly the programs that hold it (an entry
"X (win32 only)" counts for that package alone), with the versions the build used (fast_float
as CMake found it, MinGW-w64 as the compiler says, GCC as its Debian package says), and each licence text as the
component's own files give it: fast_float's MIT notice as its fast_float_all.h (the build's
copy) words it, the MinGW-w64 texts as Debian's mingw-w64-common copyright file does.

The compiler comes from the environment: VX_MINGW_CC.
"""

import os
import re
import shutil
import subprocess
import sys

MINGW_COPYRIGHT = "/usr/share/doc/mingw-w64-common/copyright"

# The libmingwex members built from gdtoa's sources, and from mingw_pformat.c, which
# Debian's copyright file puts under the same notice; strtodnrp.c and qnan.c carry David M.
# Gay's own. Members of sources under other licences, which these notices do not cover.
GDTOA_MEMBERS = {"dmisc", "dtoa", "g__fmt", "g_dfmt", "g_ffmt", "g_xfmt", "gdtoa", "gethex",
                 "gmisc", "hd_init", "hexnan", "misc", "smisc", "strtodg", "strtof", "strtopx",
                 "sum", "ulp", "mingw_pformat", "strtodnrp", "qnan"}
UNCOVERED_MEMBERS = {"s_erf", "sf_erf", "basename", "dirname", "getopt", "strtok_r", "gcrt0",
                     "gmon", "profil", "mcount"}

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def run(*command, given=None):
    return subprocess.run(command, input=given, check=True, capture_output=True,
                          text=True).stdout


def squeeze(text):
    return " ".join(text.split())


def map_inputs(map_file):
    """The files (with "(member)" for archive members) of every input section of a size."""
    with open(map_file, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    try:
        lines = lines[lines.index("Linker script and memory map"):]
    except ValueError:
        fail(f"{map_file} is no link map")
        return set()
    inputs = set()
    pending = None  # a section name alone on its line: its address, size and file follow
    for line in lines:
        one_line = re.match(r"^ \.\S+\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        continued = pending and re.match(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        pending = re.match(r"^ \.\S+$", line)
        match = one_line or continued
        if match and int(match.group(1), 16) > 0:
            inputs.add(match.group(2).strip())
    return inputs


def header_dependencies(build_dir, ninja):
    """Object (relative to the build tree) -> the headers ninja recorded for it."""
    text = run(ninja, "-C", build_dir, "-t", "deps")
    deps = {}
    target = None
    for line in text.split("\n"):
        if line and not line[0].isspace():
            target = line.split(":")[0]
            deps[target] = []
        elif line.strip() and target:
            deps[target].append(line.strip())
    return deps


def objects_of(entry, deps):
    """The objects of the build tree that a map entry names: itself, or an archive's member
    compiled into <dir>/CMakeFiles/<library>.dir/."""
    archive = re.match(r"^(.*)/lib([^/]+)\.a\(([^)]+)\)$", entry)
    if not archive:
        return [entry] if entry in deps else []
    folder, library, member = archive.groups()
    prefix = f"{folder}/CMakeFiles/{library}.dir/"
    return [o for o in deps if o.startswith(prefix) and o.endswith("/" + member)]


def components_in(program_map, build_dir, deps, fast_float_dir):
    """The components the program holds, from its map; the unknown inputs fail."""
    found = set()
    for entry in map_inputs(program_map):
        path = entry.split("(")[0]
        absolute = os.path.normpath(os.path.join(build_dir, path))
        if absolute.startswith(build_dir + os.sep):
            for obj in objects_of(entry, deps):
                if any(os.path.normpath(os.path.join(build_dir, header)).startswith(
                        fast_float_dir + os.sep) for header in deps[obj]):
                    found.add("fast_float")
            continue
        member = re.search(r"\(lib(?:32|64)_libmingwex_a-(.+)\.o\)$", entry)
        if re.match(r"^/usr/[a-z0-9_]+-w64-mingw32/lib/", absolute):
            found.add("MinGW-w64 runtime")
            if member and member.group(1) in GDTOA_MEMBERS:
                found.add("gdtoa")
            elif member and member.group(1) in UNCOVERED_MEMBERS:
                fail(f"{os.path.basename(program_map)}: {entry} is under a licence of its own "
                     f"({MINGW_COPYRIGHT}), which THIRD-PARTY-NOTICES does not give")
        elif re.match(r"^/usr/lib/gcc/[a-z0-9_]+-w64-mingw32/", absolute):
            found.add("GCC runtime libraries")
        else:
            fail(f"{os.path.basename(program_map)}: {entry} belongs to no component that "
                 "THIRD-PARTY-NOTICES knows")
    return found


def read_notices(path, arch):
    """Component name -> (version, set of programs, its text), for this architecture."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    notices = {}
    for block in re.split(r"\n(?=Component: )", text)[1:]:
        head = re.match(r"Component: (.+?)(?: \(.*\))?, version (\S+)\nIn: (.+)\n", block)
        if not head:
            fail(f"THIRD-PARTY-NOTICES: a component without 'name, version' and 'In:': {block[:60]}")
            continue
        name, version, programs = head.groups()
        held = set()
        for item in programs.split(", "):
            only = re.match(r"^(\S+) \((win32|win64) only\)$", item)
            if only:
                if only.group(2) == arch:
                    held.add(only.group(1))
            else:
                held.add(item)
        notices[name] = (version, held, block)
    return notices


def license_texts(path):
    """License name -> text, of a Debian copyright file (its paragraphs' continuation lines)."""
    with open(path, encoding="utf-8") as f:
        blocks = f.read().split("\n\n")
    texts = {}
    for block in blocks:
        lines = block.split("\n")
        for at, line in enumerate(lines):
            if line.startswith("License:"):
                body = []
                for rest in lines[at + 1:]:
                    if not rest.startswith(" "):
                        break
                    body.append("" if rest.strip() == "." else rest[1:])
                if body:
                    texts.setdefault(line[len("License:"):].strip(), "\n".join(body))
                break
    return texts


def fast_float_mit_notice(fast_float_dir):
    with open(os.path.join(fast_float_dir, "fast_float_all.h"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = lines.index("// MIT License Notice")
    end = lines.index("// Apache License (Version 2.0) Notice")
    return "\n".join(line[2:] for line in lines[start + 1:end])


def compiler_versions():
    """The versions of GCC and of the MinGW-w64 runtime that the compiler is of. Debian's
    MinGW-w64 GCC calls itself "12-win32" and defines __GNUC_MINOR__ 0, whatever release
    it was built from: its package's version tells the release."""
    compiler = os.path.realpath(shutil.which(os.environ["VX_MINGW_CC"]))
    package = run("dpkg", "-S", compiler).split(":")[0]
    gcc = run("dpkg-query", "-W", "-f=${Version}", package).split("-")[0]
    text = run(os.environ["VX_MINGW_CC"], "-dM", "-E", "-x", "c", "-",
               given="#include <_mingw.h>\n")
    macros = dict(re.findall(r"^#define (\S+) (.*)$", text, re.M))
    mingw = ".".join(macros["__MINGW64_VERSION_" + m] for m in ("MAJOR", "MINOR", "BUGFIX"))
    return {"GCC runtime libraries": gcc, "MinGW-w64 runtime": mingw, "gdtoa": mingw}


def main():
    root, build_dir, arch, fast_float_version, fast_float_dir, ninja = sys.argv[1:7]
    build_dir = os.path.realpath(build_dir)
    fast_float_dir = os.path.realpath(fast_float_dir)
    maps = dict(argument.split("=", 1) for argument in sys.argv[7:])

    if not os.path.isfile(os.path.join(root, "LICENSE")):
        fail("the package holds no LICENSE")
    deps = header_dependencies(build_dir, ninja)
    held = {}
    for program, program_map in maps.items():
        for component in components_in(program_map, build_dir, deps, fast_float_dir):
            held.setdefault(component, set()).add(program)

    notices = read_notices(os.path.join(root, "THIRD-PARTY-NOTICES"), arch)
    versions = compiler_versions()
    versions["fast_float"] = fast_float_version
    for component in sorted(set(held) | set(notices)):
        if component not in notices:
            fail(f"{', '.join(sorted(held[component]))} hold {component}, which "
                 "THIRD-PARTY-NOTICES does not name")
            continue
        version, programs, _ = notices[component]
        if programs != held.get(component, set()):
            fail(f"THIRD-PARTY-NOTICES has {component} in {sorted(programs)}; the {arch} build "
                 f"has it in {sorted(held.get(component, set()))}")
        if version != versions.get(component):
            fail(f"THIRD-PARTY-NOTICES gives {component} {version}; the build used "
                 f"{versions.get(component)}")

    texts = license_texts(MINGW_COPYRIGHT)
    quoted = {
        "fast_float": [fast_float_mit_notice(fast_float_dir)],
        "MinGW-w64 runtime": [texts["ZPL-2.1"]],
        "gdtoa": [texts["Lucent"], texts["David-Gay"]],
    }
    for component, wanted in quoted.items():
        if component not in notices:
            continue  # failed above
        block = squeeze(notices[component][2])
        for text in wanted:
            if squeeze(text) not in block:
                fail(f"THIRD-PARTY-NOTICES does not quote {component}'s licence as its own "
                     f"files give it: {squeeze(text)[:80]}...")

    if failures:
        sys.exit(1)
    print("THIRD-PARTY-NOTICES names what the build holds: " +
          "; ".join(f"{c} {versions[c]} in {', '.join(sorted(p))}" for c, p in sorted(held.items())))


if __name__ == "__main__":
    main()
