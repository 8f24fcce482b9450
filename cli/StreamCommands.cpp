// delete, extract and add: the commands that name one stream each, as host:name.
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/TypedPaths.h"
#include "ops/FileHandle.h"
#include "ops/StreamCreation.h"
#include "ops/StreamExtraction.h"
#include "ops/StreamRemoval.h"
#include "platform/Console.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"
#include "streams/ExactPath.h"

namespace tessaline::cli {
namespace {

// Why a stream that StreamExists calls missing cannot be reached: not there, or a name that no
// path can carry.
DWORD MissingReason(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return ERROR_FILE_NOT_FOUND;
  const DWORD error = GetLastError();
  return error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error;
}

// The current folder, exact, for an output named after the stream; empty when it has no path.
std::wstring CurrentFolder() {
  const std::wstring folder = TakeArgumentPath(L".");
  return IsExactPath(folder) ? folder : std::wstring();
}

int RefuseStreamPath(const std::wstring& path) {
  WriteError(path + L": not a stream path (host:name, a name without \\ or /)");
  return kBadUsage;
}

bool WriteStandardOutput(const BYTE* bytes, DWORD count) {
  if (std::fwrite(bytes, 1, count, stdout) == count) return true;
  SetLastError(ERROR_WRITE_FAULT);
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
  std::vector<StreamArgument> streams;
  for (const std::wstring& typed : streamPaths) {
    const auto stream = TakeStreamArgument(typed);
    if (!stream) return RefuseStreamPath(typed);
    streams.push_back(*stream);
  }
  Problems problems;
  for (const StreamArgument& stream : streams) {
    const std::wstring path = stream.Path();
    if (!StreamExists(path)) {
      problems.Report(stream.shown, MissingReason(path));
      continue;
    }
    // The host keeps its attributes: only the stream goes.
    if (!dryRun && !ForceDeleteFile(path)) {
      problems.Report(stream.shown, GetLastError());
      continue;
    }
    WriteOut(stream.shown + L"\n");
  }
  return problems.ExitStatus();
}

int Extract(const std::wstring& streamPath, const std::optional<std::wstring>& output) {
  const auto stream = TakeStreamArgument(streamPath);
  if (!stream) return RefuseStreamPath(streamPath);
  Problems problems;
  const std::wstring source = stream->Path();
  if (!StreamExists(source)) {
    problems.Report(stream->shown, MissingReason(source));
    return problems.ExitStatus();
  }
  CopyFault fault = CopyFault::None;
  if (output == L"-") {
    if (!CopyStreamToWriter(source, WriteStandardOutput, fault)) {
      problems.Report(fault == CopyFault::Target ? L"(standard output)" : stream->shown,
                      GetLastError());
    }
    std::fflush(stdout);
    return problems.ExitStatus();
  }
  // A name typed with -o is taken as typed; the default one is made of names read from the
  // volume and joins the current folder as it is.
  const std::wstring outputName = ExtractOutputName(stream->host, stream->name);
  const std::wstring folder = output ? std::wstring() : CurrentFolder();
  const std::wstring target =
      output ? TakeArgumentPath(*output)
             : folder.empty() ? FullPathFromArgument(outputName)
                              : ExactChildPath(folder, outputName).value_or(outputName);
  // A failed copy removes what it wrote: nothing partial stays behind.
  if (!CopyStreamToFile(source, target, &fault)) {
    problems.Report(fault == CopyFault::Target ? DisplayPath(target) : stream->shown,
                    GetLastError());
  } else {
    WriteOut(DisplayPath(target) + L"\n");
  }
  return problems.ExitStatus();
}

int Add(const std::wstring& streamPath, const std::wstring& source) {
  const auto stream = TakeStreamArgument(streamPath);
  if (!stream) return RefuseStreamPath(streamPath);
  Problems problems;
  // A missing host would be created along with the stream.
  if (!FileExists(stream->host) && !DirectoryExists(stream->host)) {
    problems.Report(DisplayPath(stream->host), MissingReason(stream->host));
    return problems.ExitStatus();
  }
  CopyFault fault = CopyFault::None;
  bool added = false;
  std::wstring sourceName = L"(standard input)";
  if (source == L"-") {
    added = CreateStreamFromReader(stream->host, stream->name, ReadStandardInput, fault);
  } else {
    const std::wstring sourcePath = TakeArgumentPath(source);
    sourceName = DisplayPath(sourcePath);
    FileHandle file(CreateFileW(sourcePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    if (!file.Valid()) {
      problems.Report(sourceName, GetLastError());
      return problems.ExitStatus();
    }
    const HANDLE handle = file.Get();
    added = CreateStreamFromReader(
        stream->host, stream->name,
        [handle](BYTE* buffer, DWORD count, DWORD& delivered) {
          return ReadFile(handle, buffer, count, &delivered, nullptr) != FALSE;
        },
        fault);
  }
  if (!added) {
    problems.Report(fault == CopyFault::Source ? sourceName : stream->shown, GetLastError());
  } else {
    WriteOut(stream->shown + L"\n");
  }
  return problems.ExitStatus();
}

}  // namespace tessaline::cli
