// The folder walker: the scan itself.
#pragma once

#include <string>

#include "platform/ExactPath.h"
#include "scan/ScanHost.h"
#include "scan/StreamCursor.h"

namespace tessaline {

// Lists, through `host`, the alternate data streams of every entry of `folder` (taken from typed
// text by the caller, once; an empty one is a folder that cannot be read) whose name
// matches `mask` (files and subfolders alike), and with the Recurse option walks each matching
// subfolder the same way with the same mask: depth first, a subfolder's streams before its
// contents. The folder's own streams are not listed. Folders whose names begin with "." and
// mount points are passed over; each folder is entered at most once per call, however many links
// lead to it. Between entries and between streams the walk hands control to `host`'s message
// pump and then obeys StopRequested and PauseRequested. What cannot be read adds no rows; the
// host hears of it through ReadFailed. Streams are read through cursors that `newCursor` makes,
// backup records unless another is given.
void ScanFolder(ScanHost& host, const ExactPath& folder, const std::wstring& mask,
                StreamCursorFactory newCursor = NewBackupStreamCursor);

}  // namespace tessaline
