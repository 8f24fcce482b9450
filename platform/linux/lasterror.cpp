// SetLastError / GetLastError: the thread's last-error code, as kernel32 keeps it in the TEB.
#include "platform/win32.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

// SetLastError: stores the code for the calling thread only. Never fails.
extern "C" void SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

// GetLastError: the calling thread's code; a thread that never set one reads ERROR_SUCCESS.
extern "C" DWORD GetLastError() { return lastError; }
