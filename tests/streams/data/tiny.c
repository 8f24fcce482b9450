/* A complete Windows executable with no runtime, for the image probe's tests:
   x86_64-w64-mingw32-gcc -Os -s -nostdlib -Wl,--entry=Start -Wl,--subsystem=console tiny.c -o tiny.exe */
int Start(void) { return 42; }
