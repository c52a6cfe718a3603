#!/usr/bin/python3
"""Checks the unpacked symbols zip against the unpacked package, as each kind of debugger
reads it.

    check_symbols.py PACKAGE_ROOT SYMBOLS_ROOT EXPORTS_FILE SOURCE_DIR

For each shipped program: the symbols hold exactly its debug file and its PDB; its
.gnu_debuglink names that debug file and carries its CRC (gdb checks both); its CodeView
record names the PDB and has the PDB's GUID and age (Windows debuggers match on them).
For the DLL's exports, from the debug file alone, addr2line maps each export's address to
its function and to the line of src/ that defines it; and each export, by its symbol (the
decorated "_vxAtoI@4" of 32-bit x86, the plain "vxAtoI" of x64), is a public symbol of the
PDB at the export's address. EXPORTS_FILE holds "<name> <symbol>" lines. The host guide's
addr2line example, of the win32 DLL, gives what addr2line gives for its address from the
win32 package's debug file.

Tools come from the environment: VX_ADDR2LINE, VX_LLVM_PDBUTIL.
"""

import os
import re
import subprocess
import sys
import zlib

import pefile

PROGRAMS = ["VexilonDll.dll", "vexhost.exe", "vexilon-standin.exe"]
DLL = PROGRAMS[0]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def pdb_summary(pdb):
    text = run(os.environ["VX_LLVM_PDBUTIL"], "dump", "-summary", pdb)
    guid = re.search(r"GUID: \{([0-9A-F-]+)\}", text).group(1).replace("-", "").lower()
    age = int(re.search(r"Age: (\d+)", text).group(1))
    return guid, age


def codeview(pe):
    """The GUID (as llvm-pdbutil writes it, without dashes) and age and PDB name."""
    for entry in getattr(pe, "DIRECTORY_ENTRY_DEBUG", []):
        if entry.struct.Type == pefile.DEBUG_TYPE["IMAGE_DEBUG_TYPE_CODEVIEW"]:
            cv = entry.entry
            guid = "%08x%04x%04x%02x%02x%s" % (
                cv.Signature_Data1, cv.Signature_Data2, cv.Signature_Data3,
                cv.Signature_Data4, cv.Signature_Data5, cv.Signature_Data6.hex())
            return guid, cv.Age, cv.PdbFileName.rstrip(b"\0").decode()
    return None


def section_name(pe, section):
    name = section.Name.rstrip(b"\0")
    if name.startswith(b"/"):  # a long name: an offset into the COFF string table
        header = pe.FILE_HEADER
        start = header.PointerToSymbolTable + 18 * header.NumberOfSymbols + int(name[1:])
        name = pe.__data__[start:pe.__data__.find(b"\0", start)]
    return name


def debuglink(pe):
    """The debug file's name and CRC32 that .gnu_debuglink holds."""
    for section in pe.sections:
        if section_name(pe, section) == b".gnu_debuglink":
            data = section.get_data()[:section.Misc_VirtualSize]
            name = data[:data.index(b"\0")].decode()
            crc_at = (len(name) + 1 + 3) // 4 * 4
            return name, int.from_bytes(data[crc_at:crc_at + 4], "little")
    return None


def pdb_publics(pdb):
    """Decorated name -> RVA, for the PDB's public symbols, through its section headers."""
    pdbutil = os.environ["VX_LLVM_PDBUTIL"]
    headers = run(pdbutil, "dump", "-section-headers", pdb)
    section_rvas = [int(rva, 16) for rva in re.findall(r"(\w+) virtual address", headers)]
    publics = {}
    text = run(pdbutil, "dump", "-publics", pdb)
    for name, section, offset in re.findall(
            r"S_PUB32 \[size = \d+\] `([^`]+)`\s+flags = [^,]*, addr = (\d+):(\d+)", text):
        publics[name] = section_rvas[int(section) - 1] + int(offset)
    return publics


def check_program(package, symbols, program):
    pe = pefile.PE(os.path.join(package, "bin", program))
    debug_file = os.path.join(symbols, "bin", program + ".debug")
    link = debuglink(pe)
    with open(debug_file, "rb") as f:
        crc = zlib.crc32(f.read())
    if link != (program + ".debug", crc):
        fail(f"{program}: .gnu_debuglink is {link}, expected {program}.debug with CRC {crc:08x}")

    stem = os.path.splitext(program)[0]
    record = codeview(pe)
    guid, age = pdb_summary(os.path.join(symbols, "bin", stem + ".pdb"))
    if record != (guid, age, stem + ".pdb"):
        fail(f"{program}: CodeView record {record}, the PDB has GUID {guid} age {age}")
    return pe


def check_exports(pe, symbols, exports_file, source_dir):
    base = pe.OPTIONAL_HEADER.ImageBase
    rvas = {e.name.decode(): e.address for e in pe.DIRECTORY_ENTRY_EXPORT.symbols}
    with open(exports_file) as f:
        exports = [line.split() for line in f if line.strip()]
    publics = pdb_publics(os.path.join(symbols, "bin", "VexilonDll.pdb"))
    debug_file = os.path.join(symbols, "bin", DLL + ".debug")

    for name, symbol in exports:
        if name not in rvas:
            fail(f"{name} is not exported")
            continue
        rva = rvas[name]
        function, place = run(os.environ["VX_ADDR2LINE"], "-f", "-e", debug_file,
                              "%#x" % (base + rva)).splitlines()
        file, _, line = place.partition(":")
        source = os.path.normpath(os.path.join(source_dir, file))
        defines = False
        if file.startswith("./src/") and os.path.isfile(source) and line.isdigit():
            with open(source) as f:
                lines = f.read().splitlines()
            # The line is the definition's, or one of its body (a function whose first
            # instruction is its one call is mapped to the line of that call).
            at = int(line) - 1
            while 0 <= at < len(lines) and lines[at].strip() and name + "(" not in lines[at]:
                at -= 1
            defines = 0 <= at < len(lines) and name + "(" in lines[at]
        if function.split("@")[0] != name or not defines:
            fail(f"addr2line maps {name} (RVA {rva:#x}) to {function} at {place}")

        if publics.get(symbol) != rva:
            fail(f"the PDB's public {symbol} is at {publics.get(symbol)}, "
                 f"the export at {rva:#x}")
    return exports


def check_guide_example(package, symbols, pe):
    """The guide's transcript "...> addr2line -f -e VexilonDll.dll.debug 0x..." and the two
    lines after it, against addr2line with the shipped debug file; for the win32 package,
    whose DLL the example is of."""
    if not os.path.basename(os.path.normpath(package)).endswith("-win32"):
        return
    with open(os.path.join(package, "host-guide.md"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    examples = [at for at, line in enumerate(lines)
                if re.search(r"> addr2line -f -e VexilonDll\.dll\.debug 0x[0-9A-Fa-f]+$", line)]
    if not examples:
        fail("the host guide has no addr2line example for VexilonDll.dll.debug")
    debug_file = os.path.join(symbols, "bin", DLL + ".debug")
    for at in examples:
        address = lines[at].split()[-1]
        shown = [line.strip() for line in lines[at + 1:at + 3]]
        given = run(os.environ["VX_ADDR2LINE"], "-f", "-e", debug_file, address).splitlines()
        if shown != given:
            base = pe.OPTIONAL_HEADER.ImageBase
            rvas = {e.name.decode(): e.address for e in pe.DIRECTORY_ENTRY_EXPORT.symbols}
            fail(f"the host guide's addr2line example gives {shown} for {address}; addr2line "
                 f"gives {given}. vxAtoI is now at {base + rvas['vxAtoI']:#X} (VexilonDll+"
                 f"{rvas['vxAtoI']:#x}), where addr2line gives "
                 f"{run(os.environ['VX_ADDR2LINE'], '-f', '-e', debug_file, hex(base + rvas['vxAtoI'])).split()}")


def main():
    package, symbols, exports_file, source_dir = sys.argv[1:5]
    shipped = sorted(os.listdir(os.path.join(symbols, "bin")))
    expected = sorted([p + ".debug" for p in PROGRAMS] +
                      [os.path.splitext(p)[0] + ".pdb" for p in PROGRAMS])
    if shipped != expected or sorted(os.listdir(symbols)) != ["bin"]:
        fail(f"the symbols hold {shipped}, expected {expected}")

    pes = {program: check_program(package, symbols, program) for program in PROGRAMS}
    exports = check_exports(pes[DLL], symbols, exports_file, source_dir)
    check_guide_example(package, symbols, pes[DLL])

    if failures:
        sys.exit(1)
    print(f"symbols of {len(PROGRAMS)} programs match them; {len(exports)} exports found "
          "by addr2line and in the PDB's publics")


if __name__ == "__main__":
    main()
