// delete, extract and add: the commands that name one stream each, as host:name.
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "ops/FileHandle.h"
#include "ops/Interruption.h"
#include "ops/StreamCreation.h"
#include "ops/StreamExtraction.h"
#include "ops/StreamRemoval.h"
#include "platform/Console.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"
#include "streams/StreamNames.h"

namespace tessaline::cli {
namespace {

struct StreamArgument {
  std::wstring host;
  std::wstring name;
};

// host:name with a usable name, or nothing: a path without a stream name would make these
// commands act on the whole file.
std::optional<StreamArgument> SplitStreamPath(const std::wstring& path) {
  const std::wstring_view host = StreamPathHost(path);
  if (host.empty()) return std::nullopt;
  StreamArgument stream{std::wstring(host), path.substr(host.size() + 1)};
  if (!IsUsableStreamName(stream.name)) return std::nullopt;
  return stream;
}

int RefuseStreamPath(const std::wstring& path) {
  WriteError(path + L": not a stream path (host:name, a name without \\ or /)");
  return kBadUsage;
}

// host:name on a volume whose streams cannot be reached by name: refused before anything is
// touched (there "h.txt:s" would name a file of its own).
std::optional<int> RefuseVolume(const StreamArgument& stream, const std::wstring& path) {
  const std::optional<std::wstring> refusal = StreamListingRefusal(stream.host);
  if (!refusal) return std::nullopt;
  WriteError(path + L": " + *refusal);
  return kBadUsage;
}

bool WriteStandardOutput(const BYTE* bytes, DWORD count) {
  if (WriteOut(std::string_view(reinterpret_cast<const char*>(bytes), count))) return true;
  SetLastError(OutputError());
  return false;
}

bool ReadStandardInput(BYTE* buffer, DWORD count, DWORD& delivered) {
  delivered = static_cast<DWORD>(std::fread(buffer, 1, count, stdin));
  if (delivered == 0 && std::ferror(stdin)) {
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  return true;
}

}  // namespace

int Delete(const std::vector<std::wstring>& streamPaths, bool dryRun) {
  for (const std::wstring& path : streamPaths) {
    const auto stream = SplitStreamPath(path);
    if (!stream) return RefuseStreamPath(path);
    if (const auto refused = RefuseVolume(*stream, path)) return *refused;
  }
  Problems problems;
  for (const std::wstring& path : streamPaths) {
    // Between items only: a removal, with its host's attributes put back, is never cut short.
    if (InterruptionRequested()) break;
    if (!StreamExists(path)) {
      problems.Report(path, ERROR_FILE_NOT_FOUND);
      continue;
    }
    // The host keeps its attributes: only the stream goes.
    if (!dryRun && !ForceDeleteFile(path)) {
      problems.Report(path, GetLastError());
      continue;
    }
    WriteLine(path);
  }
  return problems.ExitStatus();
}

int Extract(const std::wstring& streamPath, const std::optional<std::wstring>& output) {
  const auto stream = SplitStreamPath(streamPath);
  if (!stream) return RefuseStreamPath(streamPath);
  if (const auto refused = RefuseVolume(*stream, streamPath)) return *refused;
  Problems problems;
  if (!StreamExists(streamPath)) {
    problems.Report(streamPath, ERROR_FILE_NOT_FOUND);
    return problems.ExitStatus();
  }
  CopyFault fault = CopyFault::None;
  if (output == L"-") {
    // A failed standard output is told once, by the program's last flush.
    if (!CopyStreamToWriter(streamPath, WriteStandardOutput, fault) &&
        fault != CopyFault::Target && fault != CopyFault::Interrupted) {
      problems.Report(streamPath, GetLastError());
    }
    return problems.ExitStatus();
  }
  const std::wstring target =
      output ? *output : FullPathFromArgument(ExtractOutputName(stream->host, stream->name));
  // A failed copy removes what it wrote: nothing partial stays behind.
  if (!CopyStreamToFile(streamPath, target, &fault)) {
    if (fault != CopyFault::Interrupted) {
      problems.Report(fault == CopyFault::Target ? target : streamPath, GetLastError());
    }
  } else {
    WriteLine(target);
  }
  return problems.ExitStatus();
}

int Add(const std::wstring& streamPath, const std::wstring& source) {
  const auto stream = SplitStreamPath(streamPath);
  if (!stream) return RefuseStreamPath(streamPath);
  if (const auto refused = RefuseVolume(*stream, streamPath)) return *refused;
  Problems problems;
  // A missing host would be created along with the stream.
  if (!FileExists(stream->host) && !DirectoryExists(stream->host)) {
    problems.Report(stream->host, ERROR_FILE_NOT_FOUND);
    return problems.ExitStatus();
  }
  CopyFault fault = CopyFault::None;
  bool added = false;
  std::wstring sourceName = L"(standard input)";
  if (source == L"-") {
    added = CreateStreamFromReader(stream->host, stream->name, ReadStandardInput, fault);
  } else {
    sourceName = source;
    FileHandle file(CreateFileW(sourceName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    if (!file.Valid()) {
      problems.Report(sourceName, GetLastError());
      return problems.ExitStatus();
    }
    added = CreateStreamFromReader(stream->host, stream->name, FileReader(file.Get()), fault);
  }
  if (!added) {
    // An interrupted copy was undone; the exit status says the rest.
    if (fault != CopyFault::Interrupted) {
      problems.Report(fault == CopyFault::Source ? sourceName : streamPath, GetLastError());
    }
  } else {
    WriteLine(streamPath);
  }
  return problems.ExitStatus();
}

}  // namespace tessaline::cli
