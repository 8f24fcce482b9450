#include "ops/StreamExtraction.h"

#include "ops/FileHandle.h"
#include "ops/PrivateFile.h"
#include "ops/StreamCopy.h"
#include "ops/StreamRemoval.h"
#include "platform/ExactPath.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"

namespace tessaline {
namespace {

// https://learn.microsoft.com/windows/win32/fileio/naming-a-file#naming-conventions
bool ForbiddenInFileName(wchar_t c) {
  return c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos;
}

// Windows takes a name for a device when its part before the first "." (trailing blanks
// dropped) is one of these, whatever follows: "aux.txt - s" is AUX.
// https://learn.microsoft.com/windows/win32/fileio/naming-a-file#naming-conventions
bool NamesDevice(std::wstring_view name) {
  std::wstring base(name.substr(0, name.find(L'.')));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - (L'a' - L'A')) : c;
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
  return base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
         base[3] >= L'1' && base[3] <= L'9';
}

void AppendSafe(std::wstring& out, std::wstring_view text) {
  for (wchar_t c : text) out.push_back(ForbiddenInFileName(c) ? L'_' : c);
}

// Readers may share; a writer may not, so the size read first stays the size copied.
HANDLE OpenCopySource(const ExactPath& source) {
  return CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

}  // namespace

std::wstring ExtractOutputName(std::wstring_view hostPath, std::wstring_view streamName) {
  const std::size_t cut = hostPath.find_last_of(L"\\:");
  const std::wstring_view fileName =
      cut == std::wstring_view::npos ? hostPath : hostPath.substr(cut + 1);
  std::wstring name;
  AppendSafe(name, fileName);
  name += L" - ";
  AppendSafe(name, streamName);
  // Windows drops a name's trailing dots and blanks: "a." would be saved as, or replace, "a".
  for (std::size_t i = name.size(); i-- > name.size() - streamName.size();) {
    if (name[i] != L'.' && name[i] != L' ') break;
    name[i] = L'_';
  }
  if (NamesDevice(name)) name.insert(0, 1, L'_');
  return name;
}

bool CopySourceToFile(const ByteSource& source, const std::wstring& target, CopyFault* fault) {
  CopyFault where = CopyFault::Source;
  // The copy lands beside the target and takes its name only when complete: a damaged copy
  // never passes for the stream, and an earlier file of that name stays until then.
  OutputFile out(target);
  bool copied = false;
  if (!out.Valid()) {
    where = CopyFault::Target;
  } else {
    copied = source(FileWriter(out.Get()), where);
    if (copied && !out.Commit()) {
      copied = false;
      where = CopyFault::Target;
    }
  }
  if (fault != nullptr) *fault = copied ? CopyFault::None : where;
  return copied;
}

bool CopyStreamToFile(const ExactPath& source, const std::wstring& target, CopyFault* fault) {
  FileHandle in(OpenCopySource(source));
  ULONGLONG size = 0;
  // The source is opened first: a stream that cannot be read leaves no trace at the target.
  if (!in.Valid() || !QueryFileSize(in.Get(), size)) {
    if (fault != nullptr) *fault = CopyFault::Source;
    return false;
  }
  return CopySourceToFile(
      [&in, size](const ByteWriter& write, CopyFault& where) {
        return CopyPieces(in.Get(), size, write, where);
      },
      target, fault);
}

bool CopyStreamToWriter(const ExactPath& source, const ByteWriter& write, CopyFault& fault) {
  fault = CopyFault::Source;
  FileHandle in(OpenCopySource(source));
  ULONGLONG size = 0;
  if (!in.Valid() || !QueryFileSize(in.Get(), size)) return false;
  return CopyPieces(in.Get(), size, write, fault);
}

std::optional<std::wstring> ExtractStream(const ExactPath& stream,
                                          const std::wstring& extractsFolder) {
  // Made again at every extraction: the user may have deleted the folder since start-up.
  ForceDirectories(extractsFolder);
  if (!StreamExists(stream)) return std::nullopt;

  // The output name is made of names read from the volume: it joins the folder as it is.
  const std::optional<ExactPath> target =
      ExactPath::Child(ExactPath::FromTyped(extractsFolder),
                       ExtractOutputName(stream.HostText(), stream.StreamName()));
  if (!target || !CopyStreamToFile(stream, target->Win32())) return std::nullopt;
  return target->Plain();
}

}  // namespace tessaline
