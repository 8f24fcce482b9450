// delete, extract and add: the commands that name one stream each, as host:name.
#include <cstdio>

#include "cli/Commands.h"
#include "cli/ExtractOutput.h"
#include "cli/Console.h"
#include "cli/TypedPaths.h"
#include "ops/FileHandle.h"
#include "ops/Interruption.h"
#include "ops/StreamCreation.h"
#include "ops/StreamExtraction.h"
#include "ops/StreamRemoval.h"
#include "platform/Console.h"
#include "platform/ExactPath.h"
#include "platform/uFuncUtils.h"
#include "platform/win32.h"

namespace tessaline::cli {
namespace {

// Why a stream that StreamExists calls missing cannot be reached: not there, or a name that no
// path can carry.
DWORD MissingReason(const ExactPath& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return ERROR_FILE_NOT_FOUND;
  const DWORD error = GetLastError();
  return error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error;
}

// The current folder, exact, for an output named after the stream; empty when it has no path.
ExactPath CurrentFolder() {
  const std::wstring folder = TakeArgumentPath(L".");
  return IsExactPath(folder) ? ExactPath::FromTyped(folder) : ExactPath();
}

int RefuseStreamPath(const std::wstring& path) {
  WriteError(path + L": not a stream path (host:name, a name without \\ or /)");
  return kBadUsage;
}

// A stream argument that cannot be acted on as typed: not host:name, a host that no drive holds,
// or a volume whose streams cannot be reached by name (there "h.txt:s" would name a file of its
// own). Refused before anything is touched.
std::optional<int> Refusal(const std::optional<StreamArgument>& stream, const std::wstring& typed) {
  if (!stream) return RefuseStreamPath(typed);
  if (stream->path.HostText().empty()) {
    WriteError(typed + L": " + UntakenReason(typed));
    return kBadUsage;
  }
  if (const std::optional<std::wstring> refusal =
          StreamListingRefusal(std::wstring(stream->path.HostText()))) {
    WriteError(typed + L": " + *refusal);
    return kBadUsage;
  }
  return std::nullopt;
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

// Extract onto a device, a FIFO or a terminal: written into as it stands, as a shell's ">" writes,
// never replaced by a file of that name.
int ExtractInto(const ExtractSource& source, const FileArgument& target) {
  Problems problems;
  FileHandle out(CreateFileW(target.path.c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr));
  if (!out.Valid()) {
    problems.Report(target.shown, GetLastError());
    return problems.ExitStatus();
  }
  CopyFault fault = CopyFault::None;
  if (source.copy(FileWriter(out.Get()), fault)) {
    WriteLine(target.shown);
  } else if (fault == CopyFault::Source) {
    source.failed();
    return kSomeFailed;
  } else if (fault != CopyFault::Interrupted) {
    problems.Report(target.shown, GetLastError());
  }
  return problems.ExitStatus();
}

}  // namespace

int Delete(const std::vector<std::wstring>& streamPaths, bool dryRun) {
  std::vector<StreamArgument> streams;
  for (const std::wstring& typed : streamPaths) {
    const auto stream = TakeStreamArgument(typed);
    if (const auto refused = Refusal(stream, typed)) return *refused;
    streams.push_back(*stream);
  }
  Problems problems;
  for (const StreamArgument& stream : streams) {
    // Between items only: a removal, with its host's attributes put back, is never cut short.
    if (InterruptionRequested()) break;
    if (!StreamExists(stream.path)) {
      problems.Report(stream.shown, MissingReason(stream.path));
      continue;
    }
    // The host keeps its attributes: only the stream goes.
    if (!dryRun && !ForceDeleteFile(stream.path)) {
      problems.Report(stream.shown, GetLastError());
      continue;
    }
    WriteLine(stream.shown);
  }
  return problems.ExitStatus();
}

int WriteExtract(const ExtractSource& source, const std::optional<FileArgument>& output) {
  Problems problems;
  CopyFault fault = CopyFault::None;
  const auto sourceFailed = [&source] {
    source.failed();
    return kSomeFailed;
  };
  if (output && output->path == L"-") {
    // A failed standard output is told once, by the program's last flush.
    if (!source.copy(WriteStandardOutput, fault) && fault == CopyFault::Source) return sourceFailed();
    return problems.ExitStatus();
  }
  // A name typed with -o was taken with the other arguments; the default one is made of names
  // read from the volume and joins the current folder as it is.
  const ExactPath folder = output ? ExactPath() : CurrentFolder();
  std::wstring target;
  if (output) {
    target = output->path;
    switch (OutputPathKind(target)) {
      case OutputKind::Refused:
        WriteError(output->shown + L": not a file, a device or a pipe that a copy can be written to");
        return kBadUsage;
      case OutputKind::WrittenInto:
        return ExtractInto(source, *output);
      case OutputKind::File:
        break;
    }
  } else if (folder.Empty()) {
    // The current folder lies outside every mapped drive: the copy goes there all the same.
    target = LocalFileFromArgument(source.defaultName);
  } else {
    const std::optional<ExactPath> child = ExactPath::Child(folder, source.defaultName);
    target = child ? child->Win32() : source.defaultName;
  }
  // The copy takes the target's name only when complete: nothing partial ever stands there.
  const std::wstring shownTarget = output ? output->shown : DisplayPath(target);
  if (!CopySourceToFile(source.copy, target, &fault)) {
    if (fault == CopyFault::Source) return sourceFailed();
    if (fault != CopyFault::Interrupted) problems.Report(shownTarget, GetLastError());
  } else {
    WriteLine(shownTarget);
  }
  return problems.ExitStatus();
}

int Extract(const std::wstring& streamPath, const std::optional<FileArgument>& output) {
  const auto stream = TakeStreamArgument(streamPath);
  if (const auto refused = Refusal(stream, streamPath)) return *refused;
  const ExactPath& path = stream->path;
  if (!StreamExists(path)) {
    Problems problems;
    problems.Report(stream->shown, MissingReason(path));
    return problems.ExitStatus();
  }
  DWORD readError = ERROR_SUCCESS;
  ExtractSource source;
  source.shown = stream->shown;
  source.defaultName = ExtractOutputName(path.HostText(), path.StreamName());
  source.copy = [&path, &readError](const ByteWriter& write, CopyFault& fault) {
    if (CopyStreamToWriter(path, write, fault)) return true;
    // Taken now: removing the unfinished output file would overwrite it.
    if (fault == CopyFault::Source) readError = GetLastError();
    return false;
  };
  source.failed = [&stream, &readError] {
    Problems problems;
    problems.Report(stream->shown, readError);
  };
  return WriteExtract(source, output);
}

int Add(const std::wstring& streamPath, const FileArgument& source) {
  const auto stream = TakeStreamArgument(streamPath);
  if (const auto refused = Refusal(stream, streamPath)) return *refused;
  Problems problems;
  // A missing host would be created along with the stream.
  const ExactPath host = stream->path.Host();
  if (!FileExists(host.Win32()) && !DirectoryExists(host.Win32())) {
    problems.Report(host.Plain(), MissingReason(host));
    return problems.ExitStatus();
  }
  CopyFault fault = CopyFault::None;
  bool added = false;
  std::wstring keptCopy;
  std::wstring sourceName = L"(standard input)";
  if (source.path == L"-") {
    added = CreateStreamFromReader(stream->path, ReadStandardInput, fault, &keptCopy);
  } else {
    sourceName = source.shown;
    FileHandle file(CreateFileW(source.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    if (!file.Valid()) {
      problems.Report(sourceName, GetLastError());
      return problems.ExitStatus();
    }
    added = CreateStreamFromReader(stream->path, FileReader(file.Get()), fault, &keptCopy);
  }
  if (!added) {
    // An interrupted copy was undone; the exit status says the rest.
    if (fault != CopyFault::Interrupted) {
      problems.Report(fault == CopyFault::Source ? sourceName : stream->shown, GetLastError());
    }
    // The stream is neither old nor new: the user must learn where its old content went.
    if (!keptCopy.empty()) {
      WriteError(stream->shown + L": its old content could not be put back; it is kept in " +
                 DisplayPath(keptCopy));
    }
  } else {
    WriteLine(stream->shown);
  }
  return problems.ExitStatus();
}

}  // namespace tessaline::cli
