// Where the NTFS volume of a disk image starts: the image itself, or the first NTFS partition of
// its MBR or GPT partition table.
#pragma once

#include <cstdint>
#include <string>

#include "ntfs/Volume.h"

namespace tessaline::ntfs {

// 0 when the image begins with an NTFS boot sector; else the byte offset of the first partition
// (MBR entries in table order, or GPT entries behind a protective MBR) that begins with one.
// False (with `error` set) when there is none.
bool FindNtfsStart(const ReadAt& read, std::uint64_t& start, std::string& error);

}  // namespace tessaline::ntfs
