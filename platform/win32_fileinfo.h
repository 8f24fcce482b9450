// GetFileInformationByHandleEx for FileBasicInfo (the four $STANDARD_INFORMATION times),
// beside win32.h: on Windows the SDK declares it through <windows.h>; on Linux the documented
// names and layout, implemented in platform/linux/fileinfo.cpp over ntfs-3g's system.ntfs_times.
#pragma once

#include "platform/win32.h"

#if !defined(_WIN32)

// What GetFileInformationByHandleEx reports for FileBasicInfo: the four times NTFS keeps in
// $STANDARD_INFORMATION (FILETIME values) and the attribute word.
enum FILE_INFO_BY_HANDLE_CLASS { FileBasicInfo = 0 };
struct FILE_BASIC_INFO {
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  DWORD FileAttributes;
};

extern "C" BOOL GetFileInformationByHandleEx(HANDLE hFile,
                                             FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                             LPVOID lpFileInformation, DWORD dwBufferSize);

#endif
