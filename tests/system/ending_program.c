/* A program with the stand-in's version resource (FileVersion 3.10) that ends at its start
   with exit code 1, as the stand-in does where it cannot make its window (under Wine without
   a graphics driver): for the doctor's start probe. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)instance;
  (void)previous;
  (void)commandLine;
  (void)show;
  return 1;
}
