// Extraction: a listed stream's bytes copied into an ordinary file in the Extracts folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ops/StreamCopy.h"
#include "platform/ExactPath.h"

namespace tessaline {

// The output file's name for a stream: the host's file-name part (after its last "\" or ":"),
// " - ", the stream name. Characters Windows forbids in file names (\ / : * ? " < > | and
// control characters) become "_", so the name always stays one file inside the folder, and so do
// the stream name's trailing dots and blanks, which Windows would drop ("a." gives "h.txt - a_",
// never the name of stream "a"); a name Windows would take for a device ("aux.txt - s") gets
// "_" in front.
std::wstring ExtractOutputName(std::wstring_view hostPath, std::wstring_view streamName);

// A source of bytes for a copy: all of them through `write`, in pieces. False on any failure,
// with `fault` and the last error saying which end failed and why.
using ByteSource = std::function<bool(const ByteWriter& write, CopyFault& fault)>;

// Copies every byte `source` gives into the file `target`, through a temporary file beside it
// that is renamed into place once complete (see CopyStreamToFile): the one place an extraction's
// output file is made, whatever the bytes come from.
bool CopySourceToFile(const ByteSource& source, const std::wstring& target,
                      CopyFault* fault = nullptr);

// Copies every byte of `source` (a file or stream) into the file `target`, in pieces and with
// 64-bit sizes, through a temporary file beside it that is renamed into place once complete (an
// earlier file or a link at that name is replaced, never followed or emptied). Every read and
// write must move what it was asked to; on any failure or interruption `target` is as it was,
// the temporary file is gone, the answer is false, the last error is the failed call's and
// `fault`, when given, says which end failed.
bool CopyStreamToFile(const ExactPath& source, const std::wstring& target,
                      CopyFault* fault = nullptr);

// Copies every byte of `source` through `write` (standard output, for one), in pieces.
bool CopyStreamToWriter(const ExactPath& source, const ByteWriter& write, CopyFault& fault);

// Extract Stream without the window: makes sure `extractsFolder` exists (creating it with its
// parents), then copies the listed `stream` into it under ExtractOutputName. The output file's
// path, as shown to a person, on success; nothing when the stream is missing or the copy failed.
std::optional<std::wstring> ExtractStream(const ExactPath& stream,
                                          const std::wstring& extractsFolder);

}  // namespace tessaline
