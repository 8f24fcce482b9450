#include "cli/Console.h"

#include <cstdio>

#include "cli/Text.h"
#include "platform/Console.h"
#include "platform/Wtf8.h"

namespace tessaline::cli {
namespace {

Progress* current = nullptr;
DWORD outputError = 0;
bool outputReported = false;

// Results not yet written. They leave in pieces of about kOutputPiece bytes, so the cost of a
// write is shared by many rows, and a reader of a pipe still sees them as the work goes; on a
// terminal each leaves at once.
std::string pending;
constexpr std::size_t kOutputPiece = 8192;

void Send(std::string_view bytes) {
  if (outputError == 0 && !bytes.empty()) outputError = WriteStandardOutput(bytes);
}

// Writes what is held, recording a failure.
void FlushOut() {
  Send(pending);
  pending.clear();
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
  static const bool terminal = StandardOutputIsTerminal();
  if (pending.size() + bytes.size() < kOutputPiece && !terminal) {
    pending.append(bytes);
    return true;
  }
  FlushOut();
  // A large piece (a stream's content) goes as it is, not copied.
  if (bytes.size() >= kOutputPiece || terminal) {
    Send(bytes);
  } else {
    pending.append(bytes);
  }
  return outputError == 0;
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
