// Files and streams that only this program's copy ever sees: created under a name nobody else
// uses, so that a copy never opens, empties or removes anything it did not make itself.
#pragma once

#include <string>

#include "ops/FileHandle.h"

namespace tessaline {

// A name part no other object is likely to carry: "Tessaline-" and 16 random hexadecimal digits.
// Creation with CREATE_NEW makes it certain; a clash only costs another try.
std::wstring UniqueNamePart();

// How long a scratch file may live. One that only ever holds a copy of bytes kept elsewhere goes
// with its handle (FILE_FLAG_DELETE_ON_CLOSE), so not even a killed process leaves it behind.
// One that may come to hold the only copy of something, or is to be put in place, stays until
// it is removed or handed over.
enum class ScratchLife { UntilRemoved, UntilClosed };

// A file created anew (CREATE_NEW) under a unique name in `folder` (a path ending in "\"),
// open for reading and writing without sharing, and removed again when the object goes,
// whatever happened. A file of its own, not a stream of the file being changed: Windows checks
// sharing per stream, but Wine checks it per file, and there the copy's own opens would refuse
// each other.
class ScratchFile {
 public:
  explicit ScratchFile(const std::wstring& folder, ScratchLife life = ScratchLife::UntilRemoved);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // False when no file could be created; the last error says why.
  bool Valid() const { return handle_.Valid(); }
  HANDLE Get() const { return handle_.Get(); }
  // Its name; empty for ScratchLife::UntilClosed, which is reached by its handle alone.
  const std::wstring& Path() const { return path_; }
  // Closes the file and hands it over: it is no longer removed. Not for ScratchLife::UntilClosed,
  // which closing removes.
  void Release();

 private:
  std::wstring path_;
  FileHandle handle_{INVALID_HANDLE_VALUE};
};

// The folder part of a path, with its final backslash; a path ending in a backslash (a drive
// root) is its own folder.
std::wstring FolderOf(const std::wstring& path);

// A file that appears under its name only once it is complete. It is written to a temporary file
// created anew beside `target` and renamed over `target` by Commit, which replaces an earlier
// file or a link at that name and never follows the link. Until then, and whenever the writing
// fails, whatever had the name stays as it was; the temporary file is removed on every path.
class OutputFile {
 public:
  explicit OutputFile(const std::wstring& target);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Valid() const { return temporary_.Valid(); }
  HANDLE Get() const { return temporary_.Get(); }
  // Closes the temporary file and puts it in place. False, with the last error, when the rename
  // fails; the target is then as it was.
  bool Commit();

 private:
  std::wstring target_;
  ScratchFile temporary_;
};

}  // namespace tessaline
