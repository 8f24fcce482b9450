// The process: heap, sleeping, the Windows directory, the main module and its memory, and the
// privilege and module queries that answer as a system without those facilities.
#include <dlfcn.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/errors.h"
#include "platform/linux/path.h"

namespace tessaline::platform {
namespace {

// The one heap. Its handle is the address of this token, so it can be told from other values.
const char kProcessHeapToken = 0;

// Requests from 1 TiB up fail at once. No machine this runs on can back them, and the sanitizer
// allocators of the test build abort on such sizes instead of returning NULL.
constexpr SIZE_T kLargestAllocation = SIZE_T{1} << 40;

// x86-64 user space ends below 2^47; Windows refuses addresses outside user space the same way.
constexpr std::uintptr_t kUserSpaceEnd = std::uintptr_t{1} << 47;

// The main module: the object that holds this code. The layer is linked statically into the
// executable, so that is the executable's image, and its load address is the module handle.
HMODULE MainModule() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&GetModuleHandleW), &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

bool IsMainModule(HMODULE module) { return module == nullptr || module == MainModule(); }

// One line of /proc/self/maps.
struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::string permissions;  // "r-xp"
  std::uint64_t offset = 0;
  std::string device;
  std::uint64_t inode = 0;
  std::string path;

  bool FileBacked() const { return inode != 0; }
  bool SameFile(const Mapping& other) const {
    return FileBacked() && inode == other.inode && device == other.device;
  }
};

std::vector<Mapping> ReadMappings() {
  std::vector<Mapping> mappings;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    Mapping mapping;
    std::string range;
    if (!(fields >> range >> mapping.permissions >> std::hex >> mapping.offset >>
          mapping.device >> std::dec >> mapping.inode)) {
      continue;
    }
    std::getline(fields >> std::ws, mapping.path);
    const std::size_t dash = range.find('-');
    if (dash == std::string::npos) continue;
    mapping.start = std::stoull(range.substr(0, dash), nullptr, 16);
    mapping.end = std::stoull(range.substr(dash + 1), nullptr, 16);
    mappings.push_back(mapping);
  }
  return mappings;
}

DWORD Protection(const std::string& permissions) {
  const bool read = permissions.size() > 0 && permissions[0] == 'r';
  const bool write = permissions.size() > 1 && permissions[1] == 'w';
  const bool execute = permissions.size() > 2 && permissions[2] == 'x';
  if (execute) return write ? PAGE_EXECUTE_READWRITE : read ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
  if (write) return PAGE_READWRITE;
  return read ? PAGE_READONLY : PAGE_NOACCESS;
}

// Inaccessible mappings are address space held back (guard areas, gaps inside an image), which
// Windows calls reserved: no protection of their own.
bool Reserved(const Mapping& mapping) { return mapping.permissions.compare(0, 3, "---") == 0; }

// Where the allocation that holds mappings[index] begins: for a mapped file the mapping of its
// first byte (an image's headers), otherwise the mapping itself.
std::size_t AllocationStart(const std::vector<Mapping>& mappings, std::size_t index) {
  if (!mappings[index].FileBacked()) return index;
  for (std::size_t i = index + 1; i-- > 0;) {
    if (mappings[i].SameFile(mappings[index]) && mappings[i].offset == 0) return i;
  }
  return index;
}

// An image when the file is also mapped executable (a program or shared library), a mapped file
// otherwise, private memory when no file is behind it.
DWORD RegionType(const std::vector<Mapping>& mappings, std::size_t index) {
  const Mapping& mapping = mappings[index];
  if (!mapping.FileBacked()) return MEM_PRIVATE;
  for (const Mapping& other : mappings) {
    if (other.SameFile(mapping) && other.permissions.size() > 2 && other.permissions[2] == 'x') {
      return MEM_IMAGE;
    }
  }
  return MEM_MAPPED;
}

void DescribeMapping(const std::vector<Mapping>& mappings, std::size_t index,
                     std::uintptr_t page, MEMORY_BASIC_INFORMATION& info) {
  const Mapping& mapping = mappings[index];
  const Mapping& first = mappings[AllocationStart(mappings, index)];
  const DWORD type = RegionType(mappings, index);
  // The region runs on through following mappings that look the same from Windows' side.
  std::uintptr_t end = mapping.end;
  for (std::size_t i = index + 1; i < mappings.size(); ++i) {
    const Mapping& next = mappings[i];
    if (next.start != end || next.permissions.compare(0, 3, mapping.permissions, 0, 3) != 0 ||
        RegionType(mappings, i) != type ||
        &mappings[AllocationStart(mappings, i)] != &first) {
      break;
    }
    end = next.end;
  }
  info.BaseAddress = reinterpret_cast<LPVOID>(page);
  info.AllocationBase = reinterpret_cast<LPVOID>(first.start);
  info.AllocationProtect = Protection(first.permissions);
  info.RegionSize = end - page;
  info.State = Reserved(mapping) ? MEM_RESERVE : MEM_COMMIT;
  info.Protect = Reserved(mapping) ? 0 : Protection(mapping.permissions);
  info.Type = type;
}

}  // namespace
}  // namespace tessaline::platform

using namespace tessaline::platform;

// GetProcessHeap: the process's one heap, an opaque non-null handle that HeapAlloc and HeapFree
// accept. Never fails.
extern "C" HANDLE GetProcessHeap() { return const_cast<char*>(&kProcessHeapToken); }

// HeapAlloc: maps onto malloc (calloc with HEAP_ZERO_MEMORY). A request of 0 bytes gives a
// distinct non-null block, as on Windows.
// Refuses: a heap other than GetProcessHeap()'s (ERROR_INVALID_HANDLE); sizes of 1 TiB and more,
// and any request malloc cannot meet (NULL with ERROR_NOT_ENOUGH_MEMORY). HEAP_NO_SERIALIZE is
// accepted (malloc is always serialised); HEAP_GENERATE_EXCEPTIONS cannot raise a structured
// exception here, so a failure is reported by the NULL result alone, as without the flag.
extern "C" LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  if (hHeap != GetProcessHeap()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* block = nullptr;
  if (dwBytes < kLargestAllocation) {
    const SIZE_T size = dwBytes == 0 ? 1 : dwBytes;
    block = (dwFlags & HEAP_ZERO_MEMORY) != 0 ? std::calloc(1, size) : std::malloc(size);
  }
  if (block == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

// HeapFree: maps onto free. Freeing NULL succeeds. A heap other than GetProcessHeap()'s fails
// with ERROR_INVALID_HANDLE. Like Windows, a pointer that did not come from HeapAlloc is not
// detected.
extern "C" BOOL HeapFree(HANDLE hHeap, DWORD /*dwFlags*/, LPVOID lpMem) {
  if (hHeap != GetProcessHeap()) return Fail(ERROR_INVALID_HANDLE);
  std::free(lpMem);
  return TRUE;
}

// Sleep: maps onto nanosleep, resumed after signals so the whole time passes. Sleep(0) gives up
// the rest of the time slice (sched_yield); INFINITE never returns.
extern "C" void Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();
  }
  timespec remaining{static_cast<time_t>(dwMilliseconds / 1000),
                     static_cast<long>(dwMilliseconds % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

// GetWindowsDirectoryW: "X:\Windows" for the first mapped drive that holds an NTFS volume
// (path.h's FirstNtfsDrive), else "C:\Windows". The folder need not exist.
// Buffer rule (documented): when uSize holds the path and its terminator, the path is copied and
// its length without the terminator returned; otherwise nothing is written and the size needed,
// terminator included, is returned. The last error is not changed.
extern "C" UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
  const wchar_t drive = FirstNtfsDrive();
  const std::wstring path = std::wstring(1, drive != 0 ? drive : L'C') + L":\\Windows";
  const auto length = static_cast<UINT>(path.size());
  if (lpBuffer == nullptr || uSize <= length) return length + 1;
  path.copy(lpBuffer, path.size());
  lpBuffer[length] = L'\0';
  return length;
}

// GetModuleFileNameW: the main module's path (/proc/self/exe) as a Windows path over the drive
// map (path.h's WindowsPathFromPosix).
// Truncation rule (Vista and later): when nSize cannot hold the path and its terminator, the
// first nSize - 1 characters and a terminator are written, nSize is returned and the last error
// is ERROR_INSUFFICIENT_BUFFER (nSize 0 writes nothing and returns 0). On success the last error
// is ERROR_SUCCESS, as Windows sets it.
// Refuses: a module other than the main one (ERROR_MOD_NOT_FOUND, buffer untouched: no other
// module exists here); an executable outside every mapped drive (ERROR_PATH_NOT_FOUND); a
// readlink failure through the errno table.
extern "C" DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  if (!IsMainModule(hModule)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  char target[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", target, sizeof target - 1);
  if (length < 0) {
    FailWithErrno(errno);
    return 0;
  }
  const std::wstring path = WindowsPathFromPosix(std::string(target, static_cast<std::size_t>(length)));
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  if (nSize > 0 && lpFilename == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (path.size() >= nSize) {
    if (nSize > 0) {
      path.copy(lpFilename, nSize - 1);
      lpFilename[nSize - 1] = L'\0';
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  path.copy(lpFilename, path.size());
  lpFilename[path.size()] = L'\0';
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

// GetModuleHandleW: NULL gives the main module's handle, its load address (so VirtualQuery on
// it describes its image). Every named module ("user32.dll", "ntdll.dll", even the program's own
// file name) gives NULL with ERROR_MOD_NOT_FOUND: no Windows module is loaded here.
extern "C" HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  if (lpModuleName == nullptr) return MainModule();
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// VirtualQuery: describes the region of the address space that holds lpAddress, from
// /proc/self/maps. Mapped pages are MEM_COMMIT with their protection (PAGE_*); inaccessible
// mappings are MEM_RESERVE; unmapped space is MEM_FREE with PAGE_NOACCESS up to the next mapping.
// Type: MEM_IMAGE for executables and shared libraries, MEM_MAPPED for other mapped files,
// MEM_PRIVATE otherwise. AllocationBase is the start of the mapped file (an image's headers, so
// the main module's handle for its own pages) or of the anonymous mapping.
// Returns sizeof(MEMORY_BASIC_INFORMATION) (48), or 0 with: ERROR_BAD_LENGTH when dwLength is
// smaller; ERROR_INVALID_PARAMETER for an address outside user space or a NULL buffer;
// ERROR_GEN_FAILURE when /proc/self/maps cannot be read.
extern "C" SIZE_T VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer,
                               SIZE_T dwLength) {
  if (dwLength < sizeof(MEMORY_BASIC_INFORMATION)) {
    SetLastError(ERROR_BAD_LENGTH);
    return 0;
  }
  const auto address = reinterpret_cast<std::uintptr_t>(lpAddress);
  if (lpBuffer == nullptr || address >= kUserSpaceEnd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::vector<Mapping> mappings = ReadMappings();
  if (mappings.empty()) {
    SetLastError(ERROR_GEN_FAILURE);
    return 0;
  }
  const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t page = address & ~(pageSize - 1);

  MEMORY_BASIC_INFORMATION info{};
  std::uintptr_t freeEnd = kUserSpaceEnd;
  bool mapped = false;
  for (std::size_t i = 0; i < mappings.size(); ++i) {
    if (page >= mappings[i].start && page < mappings[i].end) {
      DescribeMapping(mappings, i, page, info);
      mapped = true;
      break;
    }
    if (mappings[i].start > page) {
      freeEnd = mappings[i].start;
      break;
    }
  }
  if (!mapped) {
    info.BaseAddress = reinterpret_cast<LPVOID>(page);
    info.RegionSize = freeEnd - page;
    info.State = MEM_FREE;
    info.Protect = PAGE_NOACCESS;
  }
  *lpBuffer = info;
  return sizeof(MEMORY_BASIC_INFORMATION);
}

// GetProcAddress: no module here exports Windows functions (user32's ChangeWindowMessageFilter
// in particular does not exist). The main module (or NULL, which means it) gives NULL with
// ERROR_PROC_NOT_FOUND; any other handle gives NULL with ERROR_MOD_NOT_FOUND, as Windows answers
// for a value that is no loaded module.
extern "C" FARPROC GetProcAddress(HMODULE hModule, LPCSTR /*lpProcName*/) {
  SetLastError(IsMainModule(hModule) ? ERROR_PROC_NOT_FOUND : ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// RtlAdjustPrivilege (ntdll): answers as a Windows token that holds none of the privileges.
// Privileges 2 (SeCreateTokenPrivilege) to 36 (SeDelegateSessionUserImpersonatePrivilege) exist
// and are not held: STATUS_PRIVILEGE_NOT_HELD; other numbers name no privilege:
// STATUS_NO_SUCH_PRIVILEGE. CurrentThread TRUE asks for the thread's impersonation token, which
// no thread has: STATUS_NO_TOKEN, and nothing is written. Otherwise *Enabled, the previous
// state, receives FALSE. Nothing is changed; the last error is not touched (an NT call).
extern "C" NTSTATUS RtlAdjustPrivilege(ULONG Privilege, BOOLEAN /*Enable*/, BOOLEAN CurrentThread,
                                       PBOOLEAN Enabled) {
  if (CurrentThread) return STATUS_NO_TOKEN;
  if (Enabled != nullptr) *Enabled = FALSE;
  if (Privilege < SE_MIN_WELL_KNOWN_PRIVILEGE || Privilege > SE_MAX_WELL_KNOWN_PRIVILEGE) {
    return STATUS_NO_SUCH_PRIVILEGE;
  }
  return STATUS_PRIVILEGE_NOT_HELD;
}
