// The stream enumerator: lists the backup stream records of one file or folder, in the
// find-first / find-next / find-close pattern of the platform's directory search.
//
// Results are a boolean plus the thread's last-error code. All state lives in the caller's
// TFindStreamData, so separate records make separate enumerations.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/win32.h"

namespace tessaline {

// Backup stream kinds; each ordinal equals the platform's backup stream id. The type is one byte
// wide and may hold values outside the list: an unfiltered enumeration hands out the low eight
// bits of whatever id the record carries.
enum TStreamId : std::uint8_t {
  siInvalid = 0,
  siStandard = 1,
  siExtendedAttribute = 2,
  siSecurity = 3,
  siAlternate = 4,
  siHardLink = 5,
  siProperty = 6,
  siObjectIdentifier = 7,
  siReparsePoints = 8,
  siSparseFile = 9,
};

// A set of TStreamId as a 16-bit mask, bit n for ordinal n. The empty set means every record.
class TStreamIds {
 public:
  constexpr TStreamIds() = default;
  constexpr TStreamIds(std::initializer_list<TStreamId> ids) {
    for (const TStreamId id : ids) {
      if (id <= siSparseFile) mask_ = static_cast<std::uint16_t>(mask_ | (1u << id));
    }
  }
  constexpr std::uint16_t Mask() const { return mask_; }
  constexpr bool Empty() const { return mask_ == 0; }
  // The filter test for a record's id: only its low eight bits count, and only ordinals of 15 or
  // less can be members.
  constexpr bool Matches(DWORD streamId) const {
    const DWORD ordinal = streamId & 0xFFu;
    return Empty() || (ordinal <= 15 && (mask_ & (1u << ordinal)) != 0);
  }

 private:
  std::uint16_t mask_ = 0;
};

// The enumerator's own state; the caller never touches it.
struct TInternalFindStreamData {
  HANDLE FileHandle = INVALID_HANDLE_VALUE;  // INVALID_HANDLE_VALUE: no enumeration open
  LPVOID Context = nullptr;                  // the backup-read context; null before the first read
  TStreamIds StreamIds;                      // the filter
};

// The caller's record. The four result fields are written only when a record matches and keep
// the last match between calls.
struct TFindStreamData {
  TInternalFindStreamData Internal;
  DWORD Attributes = 0;     // stream attributes word of the last match, handed out as is
  TStreamId StreamID = siInvalid;
  std::wstring Name;        // ":name:$DATA" for an alternate data stream; empty without a name
  LONGLONG Size = 0;        // byte count of the record's data
};

bool StreamsFindFirst(const std::wstring& path, TStreamIds filter, TFindStreamData& data);
bool StreamsFindNext(TFindStreamData& data);
bool StreamsFindClose(TFindStreamData& data);
// The record loop over the open enumeration's backup data; shared by the first two.
bool ReadNextStreamRecord(TFindStreamData& data);

}  // namespace tessaline
