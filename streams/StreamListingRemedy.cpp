#include "streams/StreamListingRemedy.h"

namespace tessaline {
namespace {

bool PlainShellCharacter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
         c == L'/' || c == L'.' || c == L'_' || c == L'-' || c == L'+' || c == L',' ||
         c == L':' || c == L'@' || c == L'%' || c == L'=';
}

}  // namespace

std::wstring UnlistedStreamsReason(const UnlistedStreamsVolume& volume) {
  const std::wstring how = volume.driver == L"ntfs-3g"
                               ? L"mounted without ntfs-3g's Windows stream interface"
                               : L"mounted by the kernel's " + volume.driver + L" driver";
  return L"The volume " + volume.mountPoint + L" (" + volume.source + L") is NTFS, " + how +
         L", so its named streams cannot be listed.";
}

std::vector<std::wstring> RemountCommands(const UnlistedStreamsVolume& volume) {
  const std::wstring point = ShellWord(volume.mountPoint);
  return {L"sudo umount " + point, L"sudo mkdir -p " + point,
          L"sudo ntfs-3g -o streams_interface=windows " + ShellWord(volume.source) + L" " + point};
}

std::wstring ShellWord(std::wstring_view text) {
  bool plain = !text.empty();
  for (const wchar_t c : text) plain = plain && PlainShellCharacter(c);
  if (plain) return std::wstring(text);
  std::wstring word = L"'";
  for (const wchar_t c : text) {
    if (c == L'\'') {
      word += L"'\\''";
    } else {
      word += c;
    }
  }
  return word + L"'";
}

}  // namespace tessaline
