// Commands of the main window whose work has not landed yet. Each definition moves to
// uQuendrelStreamOps.cpp or uQuendrelShell.cpp with its implementation; this file then goes.
#include "ui/uQuendrel.h"

namespace tessaline {

void TForm1::DeleteStream1Click(Component&) {}
void TForm1::DeleteAllStreams1Click(Component&) {}
void TForm1::DeleteFile1Click(Component&) {}
void TForm1::ExtractStream1Click(Component&) {}
void TForm1::OpenExtractsFolde1Click(Component&) {}
void TForm1::CreateFileStream1Click(Component&) {}
void TForm1::Button4Click(Component&) {}

}  // namespace tessaline
