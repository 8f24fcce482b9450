// The one header that code includes for operating-system calls.
//
// On Windows it brings in the SDK. On Linux it declares exactly the Win32 subset that Tessaline
// calls, with the documented names, signatures and values; platform/linux/ implements it over
// POSIX and NTFS volumes mounted by ntfs-3g. Code above this header reads as plain Win32 code.
#pragma once

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// ShellExecuteW and ShellExecuteExW, which WIN32_LEAN_AND_MEAN leaves out.
#include <shellapi.h>
// SHGetSpecialFolderLocation and SHGetPathFromIDListW; CoTaskMemFree comes with it.
#include <shlobj.h>

// ntdll export without an SDK declaration.
// https://learn.microsoft.com/windows-hardware/drivers/ddi/ (RtlAdjustPrivilege is undocumented;
// its signature is stable since NT 4)
extern "C" __declspec(dllimport) LONG NTAPI RtlAdjustPrivilege(ULONG Privilege, BOOLEAN Enable,
                                                               BOOLEAN CurrentThread,
                                                               BOOLEAN* Enabled);

#else  // Linux: our own kernel32 subset.

#include <cstddef>
#include <cstdint>

#define WINAPI
#define NTAPI
#define CALLBACK

// ---------------------------------------------------------------------------------------------
// Basic types (LLP64 widths, as on 64-bit Windows).
// ---------------------------------------------------------------------------------------------
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using BOOLEAN = std::uint8_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using ULONG_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using NTSTATUS = LONG;
using WCHAR = wchar_t;
using CHAR = char;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPBOOL = BOOL*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using PBOOLEAN = BOOLEAN*;
using HANDLE = void*;
using HMODULE = struct HINSTANCE__*;
using HINSTANCE = HMODULE;
using FARPROC = LONG_PTR (*)();

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#define INVALID_FILE_SIZE (static_cast<DWORD>(0xFFFFFFFF))
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(0xFFFFFFFF))

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct OVERLAPPED;  // never used: every call passes NULL
using LPOVERLAPPED = OVERLAPPED*;

// ---------------------------------------------------------------------------------------------
// Error codes (winerror.h values).
// ---------------------------------------------------------------------------------------------
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_NOT_READY 21L
#define ERROR_BAD_LENGTH 24L
#define ERROR_SEEK 25L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_BAD_NETPATH 53L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_DIR_NOT_ROOT 144L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_NO_DATA 232L
#define ERROR_MORE_DATA 234L
#define ERROR_DIRECTORY 267L
#define ERROR_OPERATION_ABORTED 995L
#define ERROR_NOACCESS 998L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_NOT_ALL_ASSIGNED 1300L
#define ERROR_PRIVILEGE_NOT_HELD 1314L
#define ERROR_CANT_RESOLVE_FILENAME 1921L
#define ERROR_NOT_A_REPARSE_POINT 4390L

#define STATUS_SUCCESS 0x00000000L
#define STATUS_NO_SUCH_PRIVILEGE static_cast<NTSTATUS>(0xC0000060L)
#define STATUS_PRIVILEGE_NOT_HELD static_cast<NTSTATUS>(0xC0000061L)
#define STATUS_NO_TOKEN static_cast<NTSTATUS>(0xC000007CL)

// ---------------------------------------------------------------------------------------------
// Files: access, sharing, dispositions, flags, attributes.
// ---------------------------------------------------------------------------------------------
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define GENERIC_EXECUTE 0x20000000UL
#define GENERIC_ALL 0x10000000UL

#define FILE_SHARE_READ 0x00000001UL
#define FILE_SHARE_WRITE 0x00000002UL
#define FILE_SHARE_DELETE 0x00000004UL

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000UL
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000UL
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000UL
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000UL

#define FILE_ATTRIBUTE_READONLY 0x00000001UL
#define FILE_ATTRIBUTE_HIDDEN 0x00000002UL
#define FILE_ATTRIBUTE_SYSTEM 0x00000004UL
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010UL
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020UL
#define FILE_ATTRIBUTE_DEVICE 0x00000040UL
#define FILE_ATTRIBUTE_NORMAL 0x00000080UL
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100UL
#define FILE_ATTRIBUTE_SPARSE_FILE 0x00000200UL
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400UL
#define FILE_ATTRIBUTE_COMPRESSED 0x00000800UL
#define FILE_ATTRIBUTE_OFFLINE 0x00001000UL
#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED 0x00002000UL
#define FILE_ATTRIBUTE_ENCRYPTED 0x00004000UL

#define IO_REPARSE_TAG_MOUNT_POINT 0xA0000003UL
#define IO_REPARSE_TAG_SYMLINK 0xA000000CUL

// File-system flags of GetVolumeInformationW.
#define FILE_CASE_SENSITIVE_SEARCH 0x00000001UL
#define FILE_CASE_PRESERVED_NAMES 0x00000002UL
#define FILE_UNICODE_ON_DISK 0x00000004UL
#define FILE_PERSISTENT_ACLS 0x00000008UL
#define FILE_SUPPORTS_SPARSE_FILES 0x00000040UL
#define FILE_SUPPORTS_REPARSE_POINTS 0x00000080UL
#define FILE_SUPPORTS_OBJECT_IDS 0x00010000UL
#define FILE_NAMED_STREAMS 0x00040000UL
#define FILE_READ_ONLY_VOLUME 0x00080000UL
#define FILE_SUPPORTS_HARD_LINKS 0x00400000UL

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define MOVEFILE_REPLACE_EXISTING 0x00000001UL
#define MOVEFILE_COPY_ALLOWED 0x00000002UL
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004UL
#define MOVEFILE_WRITE_THROUGH 0x00000008UL

// ---------------------------------------------------------------------------------------------
// Backup reading.
// ---------------------------------------------------------------------------------------------
#define BACKUP_INVALID 0x00000000UL
#define BACKUP_DATA 0x00000001UL
#define BACKUP_EA_DATA 0x00000002UL
#define BACKUP_SECURITY_DATA 0x00000003UL
#define BACKUP_ALTERNATE_DATA 0x00000004UL
#define BACKUP_LINK 0x00000005UL
#define BACKUP_PROPERTY_DATA 0x00000006UL
#define BACKUP_OBJECT_ID 0x00000007UL
#define BACKUP_REPARSE_DATA 0x00000008UL
#define BACKUP_SPARSE_BLOCK 0x00000009UL
#define BACKUP_TXFS_DATA 0x0000000AUL

#define STREAM_NORMAL_ATTRIBUTE 0x00000000UL
#define STREAM_MODIFIED_WHEN_READ 0x00000001UL
#define STREAM_CONTAINS_SECURITY 0x00000002UL
#define STREAM_CONTAINS_PROPERTIES 0x00000004UL
#define STREAM_SPARSE_ATTRIBUTE 0x00000008UL

// ---------------------------------------------------------------------------------------------
// Memory, sections, code pages.
// ---------------------------------------------------------------------------------------------
#define HEAP_NO_SERIALIZE 0x00000001UL
#define HEAP_GENERATE_EXCEPTIONS 0x00000004UL
#define HEAP_ZERO_MEMORY 0x00000008UL
#define INFINITE 0xFFFFFFFFUL

#define PAGE_NOACCESS 0x01UL
#define PAGE_READONLY 0x02UL
#define PAGE_READWRITE 0x04UL
#define PAGE_EXECUTE 0x10UL
#define PAGE_EXECUTE_READ 0x20UL
#define PAGE_EXECUTE_READWRITE 0x40UL
#define SEC_IMAGE 0x01000000UL

#define MEM_COMMIT 0x00001000UL
#define MEM_RESERVE 0x00002000UL
#define MEM_FREE 0x00010000UL
#define MEM_PRIVATE 0x00020000UL
#define MEM_MAPPED 0x00040000UL
#define MEM_IMAGE 0x01000000UL

#define CP_ACP 0
#define CP_UTF8 65001
#define WC_NO_BEST_FIT_CHARS 0x00000400UL
#define WC_ERR_INVALID_CHARS 0x00000080UL
#define MB_ERR_INVALID_CHARS 0x00000008UL

struct MEMORY_BASIC_INFORMATION {
  LPVOID BaseAddress;
  LPVOID AllocationBase;
  DWORD AllocationProtect;
  WORD PartitionId;
  SIZE_T RegionSize;
  DWORD State;
  DWORD Protect;
  DWORD Type;
};
using PMEMORY_BASIC_INFORMATION = MEMORY_BASIC_INFORMATION*;

// ---------------------------------------------------------------------------------------------
// Directory search.
// ---------------------------------------------------------------------------------------------
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;  // the reparse tag when FILE_ATTRIBUTE_REPARSE_POINT is set
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// What GetFileInformationByHandle reports; the volume serial number and the file index together
// identify an object on the machine.
struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};
using LPBY_HANDLE_FILE_INFORMATION = BY_HANDLE_FILE_INFORMATION*;

// The stream search (FindFirstStreamW): one record per stream, the unnamed data "::$DATA" of a
// file first.
enum STREAM_INFO_LEVELS { FindStreamInfoStandard, FindStreamInfoMaxInfoLevel };
struct WIN32_FIND_STREAM_DATA {
  LARGE_INTEGER StreamSize;
  WCHAR cStreamName[MAX_PATH + 36];
};
using PWIN32_FIND_STREAM_DATA = WIN32_FIND_STREAM_DATA*;

// ---------------------------------------------------------------------------------------------
// Privileges (ntdll's numbering: SE_BACKUP_PRIVILEGE is 17).
// ---------------------------------------------------------------------------------------------
#define SE_MIN_WELL_KNOWN_PRIVILEGE 2
#define SE_BACKUP_PRIVILEGE 17
#define SE_RESTORE_PRIVILEGE 18
#define SE_MAX_WELL_KNOWN_PRIVILEGE 36

// ---------------------------------------------------------------------------------------------
// Shell execution (shellapi.h values).
// ---------------------------------------------------------------------------------------------
using HWND = struct HWND__*;
using HKEY = struct HKEY__*;

#define SW_HIDE 0
#define SW_SHOW 5
#define SE_ERR_NOASSOC 31
#define ERROR_NO_ASSOCIATION 1155L

#define SEE_MASK_DEFAULT 0x00000000UL
#define SEE_MASK_INVOKEIDLIST 0x0000000CUL
#define SEE_MASK_NOCLOSEPROCESS 0x00000040UL
#define SEE_MASK_FLAG_NO_UI 0x00000400UL

struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;
};
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;

// ---------------------------------------------------------------------------------------------
// Shell folders (shlobj.h values): item-id lists and the special folders by CSIDL number.
// ---------------------------------------------------------------------------------------------
using USHORT = std::uint16_t;
using HRESULT = LONG;

#define S_OK static_cast<HRESULT>(0x00000000L)
#define E_FAIL static_cast<HRESULT>(0x80004005L)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057L)
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000EL)
#define HRESULT_FROM_WIN32(x) \
  ((x) == 0 ? S_OK : static_cast<HRESULT>(((x) & 0x0000FFFFUL) | 0x80070000UL))

#define CSIDL_DESKTOP 0x0000
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_LOCAL_APPDATA 0x001C

// An item-id list is a run of SHITEMIDs, each `cb` bytes long counting `cb` itself, ended by a
// `cb` of 0. Its contents are the shell's business; callers only pass it on and free it.
struct SHITEMID {
  USHORT cb;
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;

// ---------------------------------------------------------------------------------------------
// Functions. Each is documented where it is defined, in platform/linux/, with what it maps onto.
// ---------------------------------------------------------------------------------------------
extern "C" {

// last error (lasterror.cpp)
void SetLastError(DWORD dwErrCode);
DWORD GetLastError();

// files and handles (file.cpp)
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                      PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod);
BOOL SetEndOfFile(HANDLE hFile);
// fileinfo.cpp
BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
BOOL CloseHandle(HANDLE hObject);
BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectoryW(LPCWSTR lpPathName);

// names, attributes, deletion (attributes.cpp)
DWORD GetFileAttributesW(LPCWSTR lpFileName);
BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);
BOOL DeleteFileW(LPCWSTR lpFileName);
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
// path.cpp
DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                       LPWSTR* lpFilePart);

// directory search (find.cpp)
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
BOOL FindClose(HANDLE hFindFile);
// stream search (streams.cpp); FindClose ends it
HANDLE FindFirstStreamW(LPCWSTR lpFileName, STREAM_INFO_LEVELS InfoLevel, LPVOID lpFindStreamData,
                        DWORD dwFlags);
BOOL FindNextStreamW(HANDLE hFindStream, LPVOID lpFindStreamData);

// volumes and comparison (volume.cpp)
BOOL GetVolumeInformationW(LPCWSTR lpRootPathName, LPWSTR lpVolumeNameBuffer,
                           DWORD nVolumeNameSize, LPDWORD lpVolumeSerialNumber,
                           LPDWORD lpMaximumComponentLength, LPDWORD lpFileSystemFlags,
                           LPWSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize);
int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
BOOL GetVolumeNameForVolumeMountPointW(LPCWSTR lpszVolumeMountPoint, LPWSTR lpszVolumeName,
                                       DWORD cchBufferLength);
BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes,
                         PULARGE_INTEGER lpTotalNumberOfFreeBytes);

// backup reading (backup.cpp)
BOOL BackupRead(HANDLE hFile, LPBYTE lpBuffer, DWORD nNumberOfBytesToRead,
                LPDWORD lpNumberOfBytesRead, BOOL bAbort, BOOL bProcessSecurity,
                LPVOID* lpContext);
BOOL BackupSeek(HANDLE hFile, DWORD dwLowBytesToSeek, DWORD dwHighBytesToSeek,
                LPDWORD lpdwLowByteSeeked, LPDWORD lpdwHighByteSeeked, LPVOID* lpContext);

// image sections (image.cpp)
HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                          DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                          LPCWSTR lpName);

// heap, time, text (process.cpp, text.cpp)
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
void Sleep(DWORD dwMilliseconds);
UINT GetACP();
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);
// multibyte.cpp
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);

// process and modules (process.cpp)
UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
SIZE_T VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
NTSTATUS RtlAdjustPrivilege(ULONG Privilege, BOOLEAN Enable, BOOLEAN CurrentThread,
                            PBOOLEAN Enabled);

// shell (shell.cpp)
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                        LPCWSTR lpDirectory, int nShowCmd);
BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW pExecInfo);

// shell folders (shellfolder.cpp)
HRESULT SHGetSpecialFolderLocation(HWND hwnd, int csidl, PIDLIST_ABSOLUTE* ppidl);
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath);
void CoTaskMemFree(LPVOID pv);

}  // extern "C"

#endif  // _WIN32
