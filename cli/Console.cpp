#include "cli/Console.h"

#include <cerrno>
#include <cstdio>

#include "cli/Text.h"
#include "platform/Console.h"
#include "platform/Wtf8.h"

namespace tessaline::cli {
namespace {

Progress* current = nullptr;
DWORD outputError = 0;
bool outputReported = false;

void RecordOutputFailure(int error) {
  if (outputError != 0) return;
  switch (error) {
    case ENOSPC: outputError = ERROR_DISK_FULL; break;
    case EPIPE: outputError = ERROR_NO_DATA; break;  // Windows' code for a pipe with no reader
    default: outputError = ERROR_WRITE_FAULT; break;
  }
}

// Flushes standard output, recording a failure.
void FlushOut() {
  const InterruptsHeld held;
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) RecordOutputFailure(errno);
}

// Wide enough for most terminals: a longer line would wrap, and "\r" would then erase only its
// last row.
constexpr std::size_t kLineWidth = 79;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

void WriteErr(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

bool WriteOut(std::string_view bytes) {
  if (outputError != 0) return false;
  // An interrupt cut into a write would lose the buffered bytes of results already done: it
  // waits until they are out.
  const InterruptsHeld held;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) return true;
  RecordOutputFailure(errno);
  return false;
}

DWORD OutputError() { return outputError; }

bool FinishOutput() {
  if (outputError == 0) FlushOut();
  if (outputError == 0) return true;
  if (!outputReported) {
    outputReported = true;
    WriteError(L"(standard output): error " + std::to_wstring(outputError) + L": " +
               SystemErrorMessage(outputError));
  }
  return false;
}

bool WriteOut(std::wstring_view text) { return WriteOut(Utf8(text)); }

bool WriteLine(std::wstring_view text) {
  static const bool terminal = StandardOutputIsTerminal();
  return WriteOut(EncodeWtf8(TerminalText(text, terminal)) + "\n");
}

void WriteError(std::wstring_view text) {
  if (Progress* progress = Progress::Current()) progress->Erase();
  // Results written so far go out first, so a reader of both channels sees them in order.
  if (outputError == 0) FlushOut();
  // One problem, one line, whatever a name in it holds.
  static const bool terminal = StandardErrorIsTerminal();
  WriteErr("tessaline-cli: " + EncodeWtf8(TerminalText(text, terminal)) + "\n");
}

Progress::Progress() : enabled_(StandardErrorIsTerminal()), outer_(current) { current = this; }

Progress::~Progress() {
  Erase();
  current = outer_;
}

Progress* Progress::Current() { return current; }

void Progress::Update(std::uint32_t entries, std::int32_t streams, const std::wstring& folder) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_) return;
  next_ = now + kRedrawInterval;
  std::wstring line = L"Entries visited: " + std::to_wstring(entries) +
                      L"  Streams found: " + std::to_wstring(streams) + L"  ";
  const std::wstring shownFolder = TerminalText(folder, true);
  // The folder's end says most about where the walk is.
  const std::size_t room = line.size() < kLineWidth ? kLineWidth - line.size() : 0;
  line += shownFolder.size() <= room
              ? shownFolder
              : L"..." + shownFolder.substr(shownFolder.size() - (room > 3 ? room - 3 : 0));
  // Blanks cover what a longer previous line left; no terminal escapes, which a Windows console
  // without virtual-terminal mode would print.
  const std::size_t width = line.size();
  if (width < shown_) line.append(shown_ - width, L' ');
  WriteErr("\r" + Utf8(line) + "\r");
  shown_ = width;
}

void Progress::Erase() {
  if (!enabled_ || shown_ == 0) return;
  WriteErr("\r" + std::string(shown_, ' ') + "\r");
  shown_ = 0;
  // Erasing makes room for another line at once.
  next_ = {};
}

void Problems::Report(std::wstring_view path, DWORD error) {
  ++count_;
  WriteError(std::wstring(path) + L": error " + std::to_wstring(error) + L": " +
             SystemErrorMessage(error));
}

void Problems::Report(std::wstring_view path, std::wstring_view what) {
  ++count_;
  WriteError(std::wstring(path) + L": " + std::wstring(what));
}

}  // namespace tessaline::cli
