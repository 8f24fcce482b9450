// Commands of the main window whose work has not landed yet. Each definition moves to
// uQuendrelStreamOps.cpp or uQuendrelShell.cpp with its implementation; this file then goes.
#include "ui/uQuendrel.h"

namespace tessaline {

void TForm1::FileProperties1Click(Component&) {}
void TForm1::SearchFileonGoogle1Click(Component&) {}
void TForm1::OpenFileLocation1Click(Component&) {}
void TForm1::OpenChangelog1Click(Component&) {}
void TForm1::OpenEULA1Click(Component&) {}
void TForm1::Homepage1Click(Component&) {}
void TForm1::About1Click(Component&) {}

}  // namespace tessaline
