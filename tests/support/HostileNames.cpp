/*
 * Fills one folder of a test volume with streams whose host or stream names a plain path would
 * alter, and hands back a list of them. Each listed stream's content spells its own host and
 * stream name, so a read that lands on the wrong one shows it. A lambda writes a stream and
 * records it only on success; the name holding a backslash goes in through POSIX writes instead.
 * At the end the native build compares the list with what the volume reports, and both builds
 * check its length.
 */
#include "tests/support/HostileNames.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaline::test {

std::string HostileContent(const std::wstring& host, const std::wstring& stream) {
  return "[" + NarrowName(host) + "|" + NarrowName(stream) + "]";
}

std::wstring LoneSurrogateName(wchar_t surrogate) { return std::wstring(L"u") + surrogate; }

std::wstring DeepFile(const std::wstring& folder, int units) {
  // Components of 99 units: each well within NTFS's 255, together past the wanted length.
  std::wstring path = folder + L"\\deep";
  int component = 0;
  // Each round adds a backslash and 99 units, and the result always comes out longer than `units`:
  // folder "h" with 300 grows through 6, 106, 206 and 306 and ends at 312 with the file name.
  while (static_cast<int>(path.size()) + 2 + 3 < units) {
    path += L"\\" + std::wstring(1, static_cast<wchar_t>(L'a' + component++)) +
            std::wstring(98, L'x');
  }
  return path + L"\\f.txt";
}

// Six streams on host.txt, four on the altered hosts, two on surrogates, one behind the backslash,
// one on victim and two deep ones make 16; Wine goes without the surrogates and the backslash.
// Zone records are not counted.
std::size_t HostileStreamCount() { return RunningUnderWine() ? 13 : 16; }

std::vector<HostileStream> MakeHostileNames(NtfsVolume& volume, const std::wstring& folder) {
  std::vector<HostileStream> made;
  auto stream = [&](const std::wstring& host, const std::wstring& name, const char* label) {
    const std::string content = HostileContent(host, name);
    if (volume.WriteStream(host, name, content)) {
      made.push_back({host, name, content, label});
    } else {
      ADD_FAILURE() << "the fixture cannot make " << Narrow(host) << ":" << Narrow(name);
    }
  };
  auto file = [&](const std::wstring& host) { volume.WriteFile(host, "host data"); };

  volume.MakeDir(folder);
  const std::wstring host = folder + L"\\host.txt";
  file(host);
  for (const wchar_t* name : {L" ", L"x.", L"x", L"a ", L"a", L"keep"}) {
    stream(host, name, "a stream beside names it would be trimmed to");
  }
  for (const wchar_t* name : {L"payload.", L"blank ", L"CON", L"aux.txt"}) {
    file(folder + L"\\" + name);
    stream(folder + L"\\" + name, L"s", "a host whose name a plain path changes");
  }
  if (!RunningUnderWine()) {
    for (const wchar_t surrogate : {wchar_t(0xD800), wchar_t(0xDC00)}) {
      const std::wstring named = folder + L"\\" + LoneSurrogateName(surrogate);
      file(named);
      stream(named, L"z", "a host named with an unpaired surrogate");
      volume.WriteStream(named, L"Zone.Identifier", kZoneRecord);
    }
    volume.MakeDir(folder + L"\\d");
    const std::string d = NarrowName(folder) + "/d/";
    std::string posixFolder = d;
    // Only the folder's own separators are turned; "..\victim" is appended afterwards, so its
    // backslash stays part of the name.
    for (char& c : posixFolder) c = c == '\\' ? '/' : c;
    if (volume.WritePosix(posixFolder + "..\\victim", "victim data") &&
        volume.WritePosix(posixFolder + "..\\victim:v",
                          HostileContent(folder + L"\\d\\..\\victim", L"v")) &&
        volume.WritePosix(posixFolder + "..\\victim:Zone.Identifier", kZoneRecord)) {
      made.push_back({folder + L"\\d\\..\\victim", L"v",
                      HostileContent(folder + L"\\d\\..\\victim", L"v"),
                      "a name holding a backslash"});
    }
  }
  file(folder + L"\\victim");
  stream(folder + L"\\victim", L"outside", "the file a collapsed ..\\victim would reach");
  volume.WriteStream(folder + L"\\victim", L"Zone.Identifier", kZoneRecord);
  for (const int units : {300, 1100}) {
    const std::wstring deep = DeepFile(folder, units);
    volume.MakeDir(deep.substr(0, deep.rfind(L'\\')));
    file(deep);
    stream(deep, L"deep", "a path past MAX_PATH");
  }
  // Natively, each name must be on the volume as written: one trimmed or converted on the way
  // would leave the tests nothing hostile to reach.
  if (!RunningUnderWine()) {
    for (const HostileStream& one : made) {
      // The native StreamNames would turn the backslash into a slash and list the victim outside d
      // instead.
      if (one.host.find(L"..\\") != std::wstring::npos) continue;  // listed through POSIX
      const std::vector<std::string> names = volume.StreamNames(one.host);
      if (std::find(names.begin(), names.end(), NarrowName(one.stream)) == names.end()) {
        ADD_FAILURE() << "the volume does not hold " << Narrow(one.host) << ":"
                      << Narrow(one.stream) << " as written";
      }
    }
  }
  if (made.size() != HostileStreamCount()) {
    ADD_FAILURE() << "the fixture made " << made.size() << " of its " << HostileStreamCount()
                  << " hostile names";
  }
  return made;
}

}  // namespace tessaline::test
