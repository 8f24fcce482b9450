// The record the shell is handed for a file's Properties sheet, kept apart from the call so its
// every field can be checked without a shell.
#pragma once

#include "platform/win32.h"

// The record zero-filled, then its size (112 bytes in a 64-bit build), the mask
// SEE_MASK_INVOKEIDLIST | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI (0x44C), the owner window,
// the verb "properties" and the path, which must outlive the record. nShow stays 0.
SHELLEXECUTEINFOW FilePropertiesRequest(void* ownerWindow, const wchar_t* path);
