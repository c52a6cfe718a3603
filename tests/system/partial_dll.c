/* A DLL that has one of VexilonDll.dll's exports and none of the others, for the doctor's
   check of a DLL that is not the right one. */
int __stdcall vxAtoI(const char* text) { return text != 0 && text[0] != '\0'; }
