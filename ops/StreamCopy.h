// Copies in pieces between any byte source and any byte sink: files and streams for the window,
// and standard input and output too for the console companion. No size limit and flat memory.
#pragma once

#include <functional>

#include "platform/win32.h"
#include "streams/TextLoader.h"

namespace tessaline {

// Which end of a failed copy failed; the last error is then that end's own. Interrupted: an
// interruption was requested (ERROR_OPERATION_ABORTED).
enum class CopyFault { None, Source, Target, Interrupted };

// Writes all `count` bytes or fails with the last error set.
using ByteWriter = std::function<bool(const BYTE* bytes, DWORD count)>;

// The size of one piece: a copy is a few calls per megabyte, and a stream of any size costs only
// this much memory.
inline constexpr DWORD kCopyPiece = 1 << 20;

// Whether a copy gives way to a requested interruption between pieces. A copy that puts old
// content back must not: stopping it half-way would lose what it restores.
enum class Interruptible { Yes, No };

// Copies exactly `size` bytes of the open `source` through `write`. The source is open without
// write sharing, so a read that comes back short is a fault (ERROR_HANDLE_EOF), not the end of a
// stream that shrank. False on any failure, with `fault` and the last error saying where and why.
bool CopyPieces(HANDLE source, ULONGLONG size, const ByteWriter& write, CopyFault& fault,
                Interruptible interruptible = Interruptible::Yes);

// A writer over an open file handle.
ByteWriter FileWriter(HANDLE target);
// A reader over an open file handle: what ReadFile delivers, nothing at the end.
ByteReader FileReader(HANDLE source);

// Moves the handle's position back to the start.
bool Rewind(HANDLE file);

}  // namespace tessaline
