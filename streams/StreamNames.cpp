#include "streams/StreamNames.h"

namespace tessaline {

std::wstring ExtractStreamName(std::wstring_view backupName) {
  // The first character is dropped whatever it is: backup names always start with the colon
  // that separates them from the host.
  if (backupName.empty()) return {};
  const std::wstring_view rest = backupName.substr(1);
  const std::size_t colon = rest.rfind(L':');
  if (colon == std::wstring_view::npos) return {};
  return std::wstring(rest.substr(0, colon));
}

std::wstring ExtractStreamType(std::wstring_view backupName) {
  // Back from the last character to the second; a "$" in first place has nothing before it.
  for (std::size_t i = backupName.size(); i-- > 1;) {
    if (backupName[i] == L'$' && backupName[i - 1] == L':') {
      return std::wstring(backupName.substr(i));
    }
  }
  return std::wstring(backupName);
}

}  // namespace tessaline
