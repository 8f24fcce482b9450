// Windows paths → POSIX paths: the drive map, Windows' name rules, case-insensitive lookup and
// the "host:stream[:$DATA]" form that ntfs-3g's windows stream interface understands.
#include "platform/linux/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/ExactPath.h"
#include "platform/linux/mounts.h"
#include "platform/linux/ntfs.h"
#include "platform/linux/unicode.h"

namespace tessaline::platform {
namespace {

constexpr std::size_t kMaxNameUnits = 255;  // NTFS: file and stream names, in UTF-16 units
constexpr std::wstring_view kDataType = L"$DATA";

// ---------------------------------------------------------------------------------------------
// The drive map.
// ---------------------------------------------------------------------------------------------

struct DriveMap {
  std::array<std::string, 26> roots;  // "" when unmapped; no trailing "/" except for "/" itself
};

std::string TrimTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Mount points of ntfs-3g volumes, in mount order. ntfs-3g shows up as "fuse" or "fuseblk"
// (type "fuse.ntfs-3g" on some setups) with the image or device as source, so a FUSE mount is
// taken for NTFS when it answers ntfs-3g's attribute word.
std::vector<std::string> NtfsMountPoints() {
  std::vector<std::string> points;
  for (const MountEntry& mount : ReadMounts()) {
    const bool fuse = mount.type == "fuse" || mount.type == "fuseblk" || mount.type.rfind("fuse.", 0) == 0;
    if (fuse && ReadNtfsAttributes(mount.point).has_value()) points.push_back(mount.point);
  }
  return points;
}

int LetterIndex(wchar_t letter) {
  const wchar_t upper =
      (letter >= L'a' && letter <= L'z') ? static_cast<wchar_t>(letter - 32) : letter;
  return (upper >= L'A' && upper <= L'Z') ? static_cast<int>(upper - L'A') : -1;
}

// "N=/mnt/disk;C=/": entries that are not a letter, "=" and an absolute path are ignored.
DriveMap MapFromSetting(const std::string& setting) {
  DriveMap map;
  std::istringstream entries(setting);
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    if (entry.size() < 3 || entry[1] != '=' || entry[2] != '/') continue;
    const int index = LetterIndex(static_cast<wchar_t>(static_cast<unsigned char>(entry[0])));
    if (index < 0) continue;
    map.roots[static_cast<std::size_t>(index)] = TrimTrailingSlashes(entry.substr(2));
  }
  return map;
}

DriveMap DefaultMap() {
  DriveMap map;
  map.roots[2] = "/";
  std::size_t next = 3;  // D:
  for (const std::string& point : NtfsMountPoints()) {
    if (next >= map.roots.size()) break;
    map.roots[next++] = TrimTrailingSlashes(point);
  }
  return map;
}

class DriveMapCache {
 public:
  // The root behind a letter. The map follows TESSALINE_DRIVES whenever its value changes; the
  // automatic map is read again when asked for a letter it lacks, so a volume mounted after
  // start-up gets its letter without a restart.
  std::string Root(int index) {
    std::lock_guard lock(mutex_);
    Refresh(false);
    if (map_.roots[static_cast<std::size_t>(index)].empty() && !fromSetting_) Refresh(true);
    return map_.roots[static_cast<std::size_t>(index)];
  }

  DriveMap Snapshot() {
    std::lock_guard lock(mutex_);
    Refresh(false);
    return map_;
  }

 private:
  void Refresh(bool force) {
    const char* value = std::getenv("TESSALINE_DRIVES");
    const bool set = value != nullptr && *value != '\0';
    const std::string setting = set ? value : "";
    if (built_ && !force && set == fromSetting_ && setting == setting_) return;
    map_ = set ? MapFromSetting(setting) : DefaultMap();
    fromSetting_ = set;
    setting_ = setting;
    built_ = true;
  }

  std::mutex mutex_;
  bool built_ = false;
  bool fromSetting_ = false;
  std::string setting_;
  DriveMap map_;
};

DriveMapCache& Drives() {
  static DriveMapCache cache;
  return cache;
}

// ---------------------------------------------------------------------------------------------
// Names.
// ---------------------------------------------------------------------------------------------

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Characters Windows refuses in file and folder names (MS-FSCC 2.1.5.2). Patterns may hold the
// wildcards, including the DOS ones < > and ".
bool IsInvalidNameChar(wchar_t c, bool wildcardsAllowed) {
  if (c >= 0 && c < 0x20) return true;
  switch (c) {
    case L'|':
    case L'/':  // only ever inside a component of a "\\?\" path, where it is no separator
      return true;
    case L'*':
    case L'?':
    case L'<':
    case L'>':
    case L'"':
      return !wildcardsAllowed;
    default:
      return false;
  }
}

bool IsValidName(std::wstring_view name, bool wildcardsAllowed) {
  if (Utf16Length(name) > kMaxNameUnits) return false;
  for (wchar_t c : name) {
    if (c == L':' || IsInvalidNameChar(c, wildcardsAllowed)) return false;
  }
  return true;
}

// Windows drops trailing dots and blanks from the last component ("a.txt. " is "a.txt").
std::wstring TrimTrailingDotsAndBlanks(std::wstring name) {
  if (name == L"." || name == L"..") return name;
  while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
  return name;
}

std::string JoinPosix(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// An entry is there unless lstat says it is not: after an object changes type (attributes or
// reparse data), ntfs-3g answers EIO for it until FUSE's cache expires.
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// The on-disk name of `name` inside `folder`: an exact match first, else the first entry equal
// to it ignoring case. ntfs-3g itself compares names case-sensitively.
std::optional<std::string> FindEntry(const std::string& folder, std::wstring_view name) {
  const std::string exact = ToWtf8(name);
  if (Exists(JoinPosix(folder, exact))) return exact;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> match;
  while (dirent* entry = readdir(dir)) {
    const std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (EqualNoCase(FromWtf8(candidate), name)) {
      match = candidate;
      break;
    }
  }
  closedir(dir);
  return match;
}

// lstat as far as the kernel already knows the object, with no trip through FUSE: ntfs-3g asks
// the kernel to keep no attributes, so a plain lstat is a round trip every time. The name is
// still looked up, so a missing object is missing; its kind (file, directory, link) and its
// identity are what the kernel learned at the last lookup, and neither changes for an object.
// Everything else in `info` (size, times) may be old.
bool CachedLstat(const std::string& path, struct stat& info) {
  struct statx cached {};
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
            STATX_TYPE | STATX_INO, &cached) != 0) {
    return false;
  }
  info = {};
  info.st_mode = cached.stx_mode;
  info.st_ino = cached.stx_ino;
  info.st_dev = makedev(cached.stx_dev_major, cached.stx_dev_minor);
  info.st_size = static_cast<off_t>(cached.stx_size);
  return true;
}

// Whether an existing object is a directory, the way Windows sees it: a junction or directory
// link (a symbolic link to ntfs-3g) counts as one even when its target is gone.
bool IsDirectoryObject(const std::string& path, const struct stat& linkInfo) {
  struct stat info = linkInfo;
  if (S_ISDIR(info.st_mode)) return true;
  if (!S_ISLNK(info.st_mode)) return false;
  if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const std::optional<DWORD> attributes = ReadNtfsAttributes(path);
  return attributes.has_value() && (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsDirectoryObject(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && IsDirectoryObject(path, info);
}

// Whether the file system refused ntfs-3g's stream list as an attribute it has no notion of:
// every file system but NTFS does. There "host:name" would be a file of that name, which Windows'
// stream syntax never reaches: a file system without named streams refuses it as a name
// (ERROR_INVALID_NAME), so no stream command acts on such a file.
bool HoldsNoStreams(int listed) { return listed == ENOTSUP || listed == EOPNOTSUPP; }

struct StreamMatch {
  bool supported = true;            // the host's file system holds named streams
  std::optional<std::wstring> name;  // the stream as stored, when it is there
};

// The stream as the host stores it: the exact name when present, else the first of the host's
// streams equal to it ignoring case (NTFS stream names are case-insensitive, ntfs-3g's are not).
StreamMatch FindStream(const std::string& host, std::wstring_view stream) {
  std::vector<std::string> raw;
  const int listed = ListNtfsStreamNames(host, raw);
  if (HoldsNoStreams(listed)) return {false, std::nullopt};
  if (listed != 0) {
    // No list (one too large for one attribute read, or a failed read): ask for the name itself.
    struct stat info {};
    if (stat((host + ":" + ToWtf8(stream)).c_str(), &info) == 0) return {true, std::wstring(stream)};
    return {};
  }
  std::vector<std::wstring> names;
  names.reserve(raw.size());
  for (const std::string& name : raw) names.push_back(FromWtf8(name));
  for (const std::wstring& name : names) {
    if (name == stream) return {true, name};
  }
  for (const std::wstring& name : names) {
    if (EqualNoCase(name, stream)) return {true, name};
  }
  return {};
}

struct SplitPath {
  int drive = -1;
  wchar_t letter = 0;  // the drive letter as the caller wrote it
  std::vector<std::wstring> components;
  bool trailingSeparator = false;
  bool exact = false;   // "\\?\" form: taken as it is
  bool local = false;   // "\\?\unix\" form: a POSIX path, components as POSIX names
  bool device = false;  // a plain path whose last component names a DOS device
};

constexpr std::size_t kLongestPath = 32767;  // UTF-16 units, "\\?\" form included

bool IsExactForm(std::wstring_view path) { return tessaline::IsExactPath(path); }

// "CON", "aux.txt", "LPT1 .log": the last component of a plain path, with any extension (from its
// first ".") and trailing blanks left out, is one of the reserved names. A component holding a
// stream part ("CON:s") is not.
bool IsDeviceName(std::wstring_view name) {
  if (name.find(L':') != std::wstring_view::npos) return false;
  std::wstring base(name.substr(0, name.find(L'.')));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = UpCase(c);
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
  return base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
         base[3] >= L'1' && base[3] <= L'9';
}

// "\\?\X:\a\b": split at "\" only, every component as it is. "." and ".." name nothing here
// (ERROR_INVALID_NAME), nor does an empty component inside the path.
bool SplitExactPath(std::wstring_view path, SplitPath& out, DWORD& error) {
  std::wstring_view text = path.substr(4);
  out.local = path.starts_with(tessaline::kExactLocalPrefix);
  if (out.local) {
    // Taken as the kernel takes a path, with no case folding; a "/" inside a component would be
    // a separator there, and a ":" would name a stream on ntfs-3g and a file elsewhere, so
    // neither is a name here.
    out.exact = true;
    text.remove_prefix(tessaline::kExactLocalPrefix.size() - 4);
  } else if (text.size() < 2 || text[1] != L':' || LetterIndex(text[0]) < 0) {
    error = ERROR_BAD_NETPATH;  // \\?\UNC\…, devices and volume GUID paths
    return false;
  }
  if (!out.local) {
    out.exact = true;
    out.letter = text[0];
    out.drive = LetterIndex(text[0]);
    if (text.size() == 2) return true;
    if (text[2] != L'\\') {
      error = ERROR_INVALID_NAME;
      return false;
    }
    text.remove_prefix(3);
  }
  while (!text.empty()) {
    const std::size_t cut = text.find(L'\\');
    const std::wstring_view component = text.substr(0, cut);
    const bool last = cut == std::wstring_view::npos;
    if (component.empty() && last) break;
    if (component.empty() || component == L"." || component == L".." ||
        (out.local && component.find_first_of(std::wstring_view(L"/:\0", 3)) != std::wstring_view::npos)) {
      error = ERROR_INVALID_NAME;
      return false;
    }
    out.components.emplace_back(component);
    if (last) break;
    text.remove_prefix(cut + 1);
    out.trailingSeparator = text.empty();
  }
  return true;
}

// The current directory's Windows form; empty when no mapped drive holds it.
std::wstring CurrentWindowsDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? WindowsPathFromPosix(buffer) : std::wstring();
}

// Makes a plain path absolute and splits it the way Windows normalises it. Relative forms are
// resolved against the current directory's Windows form. A drive-relative "X:" or "X:name" is
// resolved against X:'s current directory, as Windows does: the process's current directory
// when it lies on X:, else X:'s root (a process keeps no other drive's current directory here,
// as a Windows process started without the "=X:" variables keeps none). With `limitLength`, a path of MAX_PATH units or more
// fails with ERROR_FILENAME_EXCED_RANGE, as every call taking a plain path does.
bool SplitWindowsPath(std::wstring_view path, bool limitLength, SplitPath& out, DWORD& error) {
  if (Utf16Length(path) > kLongestPath) {
    error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  if (IsExactForm(path)) return SplitExactPath(path, out, error);
  std::wstring text(path);
  // \\.\X:\… is normalised like a plain path, but escapes the MAX_PATH limit.
  if (text.size() >= 4 && IsSeparator(text[0]) && IsSeparator(text[1]) &&
      (text[2] == L'?' || text[2] == L'.') && IsSeparator(text[3])) {
    text.erase(0, 4);
    if (text.size() < 2 || text[1] != L':' || LetterIndex(text[0]) < 0) {
      error = ERROR_BAD_NETPATH;
      return false;
    }
    limitLength = false;
  } else if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
    error = ERROR_BAD_NETPATH;
    return false;
  }

  std::wstring absolute;
  if (text.size() >= 2 && text[1] == L':' && LetterIndex(text[0]) >= 0) {
    absolute = text;
    if (absolute.size() == 2 || !IsSeparator(absolute[2])) {
      const std::wstring current = CurrentWindowsDirectory();
      if (current.size() >= 3 && LetterIndex(current[0]) == LetterIndex(text[0])) {
        // "X:" alone is the current directory itself, without a trailing separator.
        absolute = current;
        if (text.size() > 2) {
          if (!IsSeparator(absolute.back())) absolute += L'\\';
          absolute += text.substr(2);
        }
      } else {
        absolute.insert(2, L"\\");
      }
    }
  } else {
    const std::wstring current = CurrentWindowsDirectory();
    if (current.empty()) {
      error = ERROR_PATH_NOT_FOUND;
      return false;
    }
    if (!text.empty() && IsSeparator(text[0])) {
      absolute = current.substr(0, 2) + text;
    } else {
      absolute = current;
      if (!IsSeparator(absolute.back())) absolute += L'\\';
      absolute += text;
    }
  }

  if (limitLength && Utf16Length(absolute) >= MAX_PATH) {
    error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }

  out.letter = absolute[0];
  out.drive = LetterIndex(absolute[0]);
  out.trailingSeparator = absolute.size() > 3 && IsSeparator(absolute.back());
  std::size_t i = 3;
  while (i <= absolute.size()) {
    std::size_t end = i;
    while (end < absolute.size() && !IsSeparator(absolute[end])) ++end;
    std::wstring component = absolute.substr(i, end - i);
    const bool last = end >= absolute.size();
    if (component == L"..") {
      if (!out.components.empty()) out.components.pop_back();
    } else if (component != L".") {
      // A folder's name loses one trailing dot; the last name all its trailing dots and blanks.
      if (!last && component.ends_with(L'.')) component.pop_back();
      if (last) component = TrimTrailingDotsAndBlanks(component);
      if (!component.empty()) out.components.push_back(component);
    }
    i = end + 1;
  }
  out.device = !out.trailingSeparator && !out.components.empty() &&
               IsDeviceName(out.components.back());
  return true;
}

bool Refuse(DWORD code, DWORD& error) {
  error = code;
  return false;
}

// Looks up the object `host` names, without following a link there: as the kernel last knew it
// for PathUse::Held, else afresh. When it is there, fills out's host fields from it.
bool LookUpHost(const std::string& host, PathUse use, ResolvedPath& out) {
  struct stat info {};
  if (!(use == PathUse::Held ? CachedLstat(host, info) : lstat(host.c_str(), &info) == 0)) {
    return false;
  }
  out.host = host;
  out.hostExists = true;
  out.hostIsDirectory = IsDirectoryObject(host, info);
  out.hostMode = info.st_mode;
  out.hostDevice = info.st_dev;
  out.hostInode = info.st_ino;
  out.hostSize = info.st_size;
  return true;
}

// The end of every resolution: an object that must exist is there (its stream too, when one is
// named), and a trailing separator follows a folder only.
bool Conclude(PathUse use, const ResolvedPath& out, DWORD& error) {
  if (use == PathUse::Existing || use == PathUse::Held) {
    if (!out.hostExists || (out.hasStream && !out.streamExists)) {
      return Refuse(ERROR_FILE_NOT_FOUND, error);
    }
    if (out.trailingSeparator && !out.hostIsDirectory) return Refuse(ERROR_INVALID_NAME, error);
  }
  error = ERROR_SUCCESS;
  return true;
}

// A "\\?\unix\…" path: the POSIX path it spells, resolved by the kernel alone, for a whole local
// file that no drive letter holds (add's source, extract's output). It names no stream, and no
// name is matched ignoring case: the names are POSIX names.
bool ResolveLocalPath(std::wstring_view windowsPath, const SplitPath& split, PathUse use,
                      ResolvedPath& out, DWORD& error, std::wstring* pattern) {
  std::vector<std::wstring> folders = split.components;
  std::wstring last;
  if (!folders.empty() && !(use == PathUse::Pattern && split.trailingSeparator)) {
    last = folders.back();
    folders.pop_back();
  }
  if (pattern != nullptr) *pattern = use == PathUse::Pattern ? last : std::wstring();
  out.windows = windowsPath;
  std::string folder = "/";
  for (const std::wstring& name : folders) folder = JoinPosix(folder, ToWtf8(name));
  struct stat info {};
  const bool found = stat(folder.c_str(), &info) == 0;
  if (!found || !S_ISDIR(info.st_mode)) {
    // A search in a file fails as FindFirstFileW's does; anything else is a missing folder.
    return Refuse(found && use == PathUse::Pattern ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND, error);
  }
  if (use == PathUse::Pattern || last.empty()) {
    out.host = folder;
    out.hostExists = true;
    out.hostIsDirectory = true;
  } else {
    const std::string host = JoinPosix(folder, ToWtf8(last));
    if (!LookUpHost(host, use, out)) out.host = host;
  }
  return Conclude(use, out, error);
}

}  // namespace

std::string ResolvedPath::Posix() const {
  if (!hasStream) return host;
  return host + ":" + ToWtf8(stream);
}

bool ResolvePath(std::wstring_view windowsPath, PathUse use, ResolvedPath& out, DWORD& error,
                 std::wstring* pattern) {
  out = ResolvedPath{};
  if (windowsPath.empty()) return Refuse(ERROR_PATH_NOT_FOUND, error);

  SplitPath split;
  if (!SplitWindowsPath(windowsPath, true, split, error)) return false;
  out.trailingSeparator = split.trailingSeparator;
  if (split.local) return ResolveLocalPath(windowsPath, split, use, out, error, pattern);
  // Windows opens the device; the layer has none, so nothing on the volume answers to the name.
  if (split.device && use != PathUse::Pattern) return Refuse(ERROR_FILE_NOT_FOUND, error);

  // The last component: a pattern, or "name[:stream[:type]]".
  std::wstring last;
  if (!split.components.empty() && !(use == PathUse::Pattern && split.trailingSeparator)) {
    last = split.components.back();
    split.components.pop_back();
  }
  for (const std::wstring& folder : split.components) {
    if (!IsValidName(folder, false)) return Refuse(ERROR_INVALID_NAME, error);
  }

  std::wstring name = last;
  if (use == PathUse::Pattern) {
    if (!IsValidName(last, true)) return Refuse(ERROR_INVALID_NAME, error);
  } else if (const std::size_t colon = last.find(L':'); colon != std::wstring::npos) {
    name = last.substr(0, colon);
    std::wstring rest = last.substr(colon + 1);
    std::wstring stream = rest;
    if (const std::size_t second = rest.find(L':'); second != std::wstring::npos) {
      stream = rest.substr(0, second);
      if (!EqualNoCase(std::wstring_view(rest).substr(second + 1), kDataType)) {
        return Refuse(ERROR_INVALID_NAME, error);
      }
    }
    // ntfs-3g wraps longer names modulo 256 and gives EEXIST at 256: refuse them here.
    if (Utf16Length(stream) > kMaxNameUnits || stream.find(L'\0') != std::wstring::npos) {
      return Refuse(ERROR_INVALID_NAME, error);
    }
    out.stream = stream;
    out.hasStream = !stream.empty();
    if (out.hasStream && split.trailingSeparator) return Refuse(ERROR_INVALID_NAME, error);
  }
  if (use != PathUse::Pattern && !IsValidName(name, false))
    return Refuse(ERROR_INVALID_NAME, error);

  // The normalised Windows form.
  out.windows = std::wstring(1, static_cast<wchar_t>(L'A' + split.drive)) + L":\\";
  for (const std::wstring& folder : split.components) out.windows += folder + L"\\";
  out.windows += name;
  if (out.hasStream) out.windows += L":" + out.stream;
  if (pattern != nullptr) *pattern = use == PathUse::Pattern ? last : std::wstring();

  std::string root = Drives().Root(split.drive);
  if (root.empty()) return Refuse(ERROR_PATH_NOT_FOUND, error);
  if (root.back() != '/') root += '/';
  const bool wantsFolder = use == PathUse::Pattern || name.empty();

  // Every lookup on ntfs-3g is a round trip through FUSE, so the path as typed is tried first
  // with one call. When it answers, each folder on the way exists under its exact name and is a
  // directory (links followed), which is all the walk below would have found: the exact name
  // wins over a case-insensitive one there too. Any failure takes the walk, which tells the
  // missing folder from the missing object and finds names that differ in case.
  std::string current = root;
  for (const std::wstring& folder : split.components) current = JoinPosix(current, ToWtf8(folder));
  struct stat info {};
  bool resolved = false;
  if (wantsFolder) {
    resolved = stat(current.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (resolved) {
      out.host = current;
      out.hostExists = true;
      out.hostIsDirectory = true;
    }
  } else {
    resolved = LookUpHost(JoinPosix(current, ToWtf8(name)), use, out);
  }
  if (!resolved) current = root;

  if (!resolved && (stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
    return Refuse(ERROR_PATH_NOT_FOUND, error);
  }

  // The folders, each looked up ignoring case and required to be a directory (links followed).
  for (std::size_t i = 0; !resolved && i < split.components.size(); ++i) {
    const std::optional<std::string> entry = FindEntry(current, split.components[i]);
    if (!entry.has_value()) return Refuse(ERROR_PATH_NOT_FOUND, error);
    current = JoinPosix(current, *entry);
    if (stat(current.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      const bool lastFolder = i + 1 == split.components.size();
      return Refuse(use == PathUse::Pattern && lastFolder ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND,
                    error);
    }
  }

  if (resolved) {
    // Found by the single lookup above.
  } else if (wantsFolder) {
    // The folder itself: a pattern's folder, a drive root, or "folder\:stream".
    out.host = current;
    out.hostExists = true;
    out.hostIsDirectory = true;
  } else {
    const std::optional<std::string> entry = FindEntry(current, name);
    out.host = JoinPosix(current, entry.value_or(ToWtf8(name)));
    out.hostExists = entry.has_value() && Exists(out.host);
    out.hostIsDirectory = out.hostExists && IsDirectoryObject(out.host);
  }

  if (out.hasStream && out.hostExists) {
    const StreamMatch match = FindStream(out.host, out.stream);
    if (!match.supported) return Refuse(ERROR_INVALID_NAME, error);
    if (match.name) {
      out.stream = *match.name;
      out.streamExists = true;
    }
  } else if (out.hasStream && use == PathUse::Create) {
    // A stream made along with its host: the folder's file system must hold streams.
    std::vector<std::string> unused;
    if (HoldsNoStreams(ListNtfsStreamNames(current, unused))) return Refuse(ERROR_INVALID_NAME, error);
  }

  return Conclude(use, out, error);
}

std::wstring WindowsPathFromPosix(std::string_view posixPath) {
  const DriveMap map = Drives().Snapshot();
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < map.roots.size(); ++i) {
    const std::string& root = map.roots[i];
    if (root.empty()) continue;
    const bool covers = root == "/"
                            ? (!posixPath.empty() && posixPath[0] == '/')
                            : (posixPath.substr(0, root.size()) == root &&
                               (posixPath.size() == root.size() || posixPath[root.size()] == '/'));
    const std::size_t length = root == "/" ? 0 : root.size();
    if (covers && (best < 0 || length > bestLength)) {
      best = static_cast<int>(i);
      bestLength = length;
    }
  }
  if (best < 0) return {};
  std::wstring rest = FromWtf8(posixPath.substr(bestLength));
  for (wchar_t& c : rest) {
    if (c == L'/') c = L'\\';
  }
  while (!rest.empty() && rest[0] == L'\\') rest.erase(0, 1);
  return std::wstring(1, static_cast<wchar_t>(L'A' + best)) + L":\\" + rest;
}

bool IsDriveRootFolder(std::string_view posixPath) { return WindowsPathFromPosix(posixPath).size() == 3; }

std::string DriveRoot(wchar_t letter) {
  const int index = LetterIndex(letter);
  return index < 0 ? std::string() : Drives().Root(index);
}

wchar_t FirstNtfsDrive() {
  const DriveMap map = Drives().Snapshot();
  for (std::size_t i = 0; i < map.roots.size(); ++i) {
    if (!map.roots[i].empty() && ReadNtfsAttributes(map.roots[i]).has_value()) {
      return static_cast<wchar_t>(L'A' + i);
    }
  }
  return 0;
}

}  // namespace tessaline::platform

// GetFullPathNameW: the path made absolute and normalised by the rules above, with no lookup
// (the result need not exist). A "\\?\X:" path keeps its prefix and is normalised after it; a
// plain path whose last component is a device name becomes "\\.\NAME". No MAX_PATH limit; 32,767 units at most
// (ERROR_FILENAME_EXCED_RANGE). A buffer that is too small gets nothing and the answer is the
// size needed, terminator included; otherwise the length written without it. UNC paths, which
// the layer cannot reach, come back unchanged.
// https://learn.microsoft.com/windows/win32/api/fileapi/nf-fileapi-getfullpathnamew
extern "C" DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                                  LPWSTR* lpFilePart) {
  using namespace tessaline::platform;
  if (lpFileName == nullptr || *lpFileName == L'\0') {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::wstring_view path(lpFileName);
  std::wstring full;
  std::size_t filePart = std::wstring::npos;
  // Unlike every other call, GetFullPathNameW normalises a "\\?\" path too (what follows the
  // prefix, as a plain path), which is why typed exact paths are never handed to it.
  // A UNC or local-file path ("\\?\unix\…") comes back as it is.
  const bool exact = IsExactForm(path) && path.size() > tessaline::kExactPrefix.size() &&
                     !path.starts_with(tessaline::kExactUncPrefix) &&
                     !path.starts_with(tessaline::kExactLocalPrefix);
  if (exact) path.remove_prefix(tessaline::kExactPrefix.size());
  if (!exact && path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    full = path;
  } else {
    SplitPath split;
    DWORD error = ERROR_SUCCESS;
    if (!SplitWindowsPath(path, false, split, error)) {
      SetLastError(error);
      return 0;
    }
    if (exact) {
      split.device = false;
      full = tessaline::kExactPrefix;
    }
    if (split.device) {
      std::wstring name = split.components.back();
      name = name.substr(0, name.find(L'.'));
      while (!name.empty() && name.back() == L' ') name.pop_back();
      full = L"\\\\.\\" + name;
    } else {
      full += std::wstring(1, split.letter) + L":\\";
      for (std::size_t i = 0; i < split.components.size(); ++i) {
        if (i > 0) full += L'\\';
        filePart = full.size();
        full += split.components[i];
      }
      if (split.trailingSeparator && !split.components.empty()) {
        full += L'\\';
        filePart = std::wstring::npos;
      }
    }
  }
  if (nBufferLength <= full.size() || lpBuffer == nullptr) {
    return static_cast<DWORD>(full.size() + 1);
  }
  std::copy(full.begin(), full.end(), lpBuffer);
  lpBuffer[full.size()] = L'\0';
  if (lpFilePart != nullptr) {
    *lpFilePart = filePart == std::wstring::npos ? nullptr : lpBuffer + filePart;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(full.size());
}
