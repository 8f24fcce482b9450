// Streams so fragmented that each one's data attribute is split over several MFT records: the
// case where ntfs-3g names a stream once for every record holding a piece of it.
#pragma once

#include <string_view>
#include <vector>

#include "tests/support/NtfsVolume.h"

namespace tessaline::test {

// Creates the file `host` with the named streams `names`, each of `clusters` clusters of 4 KiB
// filled with its own letter ('a' for the first, …), every cluster in a hole of its own: the
// volume is filled with one-cluster files and every other one removed before the streams are
// written. The default volume of 64 MiB holds two streams of 300 clusters. Natively only, where it also
// checks that ntfs-3g repeats every name, so the fixture reaches the case it is made for. False
// (after ADD_FAILURE) when something could not be made.
bool MakeFragmentedStreams(NtfsVolume& volume, std::wstring_view host,
                           const std::vector<std::wstring>& names, int clusters);

}  // namespace tessaline::test
