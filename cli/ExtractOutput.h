// The output end of extract, whatever the bytes come from (a stream through the system, or the
// raw reader over an image): the file named with -o, "-" for standard output, or by default
// "<file> - <stream>" in the current folder. One place, so every source gets the same safety.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cli/Commands.h"
#include "ops/StreamExtraction.h"

namespace tessaline::cli {

struct ExtractSource {
  // The stream as messages name it.
  std::wstring shown;
  // The output file's name when -o is not given (ExtractOutputName).
  std::wstring defaultName;
  // Gives the bytes.
  ByteSource copy;
  // Tells, on standard error, why the source failed; called once when it did.
  std::function<void()> failed;
};

// Copies the source to `output` (nothing: defaultName in the current folder; "-": standard
// output) and prints the output file's name. The exit status: 0 done, 1 failed (an interrupted
// copy is undone and told by the caller's exit status alone).
int WriteExtract(const ExtractSource& source, const std::optional<FileArgument>& output);

}  // namespace tessaline::cli
