#include "scan/StreamCursor.h"

#include "streams/StreamEnumerator.h"

namespace tessaline {
namespace {

class BackupStreamCursor : public StreamCursor {
 public:
  ~BackupStreamCursor() override { Close(); }

  bool First(const std::wstring& path, bool) override {
    open_ = StreamsFindFirst(path, TStreamIds{siAlternate}, data_);
    return open_ && Take();
  }
  bool Next() override { return StreamsFindNext(data_) && Take(); }
  void Close() override {
    if (open_) StreamsFindClose(data_);
    open_ = false;
  }

 private:
  bool Take() {
    name_ = data_.Name;
    size_ = data_.Size;
    return true;
  }

  TFindStreamData data_;
  bool open_ = false;
};

constexpr wchar_t kUnnamedData[] = L"::$DATA";

class FindStreamCursor : public StreamCursor {
 public:
  ~FindStreamCursor() override { Close(); }

  bool First(const std::wstring& path, bool directory) override {
    search_ = FindFirstStreamW(path.c_str(), FindStreamInfoStandard, &data_, 0);
    if (search_ == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if ((error == ERROR_HANDLE_EOF && !directory) || error == ERROR_ACCESS_DENIED) {
        backup_ = NewBackupStreamCursor();
        return backup_->First(path, directory) && TakeBackup();
      }
      SetLastError(error == ERROR_HANDLE_EOF ? ERROR_FILE_NOT_FOUND : error);
      return false;
    }
    if (Take()) return true;
    // Only the unnamed data: no alternate stream, which reads like a search that found nothing.
    const bool more = Next();
    if (!more && GetLastError() == ERROR_NO_MORE_FILES) SetLastError(ERROR_FILE_NOT_FOUND);
    return more;
  }

  bool Next() override {
    if (backup_) return backup_->Next() && TakeBackup();
    while (FindNextStreamW(search_, &data_)) {
      if (Take()) return true;
    }
    if (GetLastError() == ERROR_HANDLE_EOF) SetLastError(ERROR_NO_MORE_FILES);
    return false;
  }

  void Close() override {
    if (backup_) backup_->Close();
    if (search_ != INVALID_HANDLE_VALUE) FindClose(search_);
    search_ = INVALID_HANDLE_VALUE;
  }

 private:
  // False for the file's unnamed data, which is no alternate stream.
  bool Take() {
    if (std::wstring_view(data_.cStreamName) == kUnnamedData) return false;
    name_ = data_.cStreamName;
    size_ = data_.StreamSize.QuadPart;
    return true;
  }
  bool TakeBackup() {
    name_ = backup_->Name();
    size_ = backup_->Size();
    return true;
  }

  HANDLE search_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_STREAM_DATA data_{};
  std::unique_ptr<StreamCursor> backup_;
};

}  // namespace

std::unique_ptr<StreamCursor> NewBackupStreamCursor() {
  return std::make_unique<BackupStreamCursor>();
}

std::unique_ptr<StreamCursor> NewFindStreamCursor() { return std::make_unique<FindStreamCursor>(); }

}  // namespace tessaline
