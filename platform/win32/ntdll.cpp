// On Windows the platform layer adds nothing: the real kernel32 and ntdll are linked. This unit
// only gives the static library a member, so every target links it the same way on both sides.
#include "platform/win32.h"

namespace tessaline::platform {
extern const int kWindowsBuild = 1;
}
