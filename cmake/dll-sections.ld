/* Added to the linker's own script for the DLL (and the benchmarks' empty DLL linked the
   same way): fewer sections in the image, since a loader maps and protects each on its own.
   The read-only data, the debug directory's CodeView record (.buildid) and, on x64, the
   unwind codes (.xdata, which the exception directory's entries point into) share one
   read-only section; the sections the PE's data directories are found by (.edata, .idata,
   .pdata, .rsrc, .reloc) keep their own. The DWARF call-frame tables of libgcc's integer
   helpers (.eh_frame) are dropped: nothing in the DLL registers or reads them (no C++
   runtime, no unwinder), and Windows unwinds by the exception directory alone. */
SECTIONS
{
  .rdata BLOCK(__section_alignment__) :
  {
    *(.rdata)
    *(SORT(.rdata$*))
    *(.buildid)
    KEEP(*(.xdata*))
  }
  /DISCARD/ : { *(.eh_frame*) }
}
INSERT BEFORE .rdata;
