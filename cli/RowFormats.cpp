#include "cli/RowFormats.h"

#include <algorithm>
#include <array>
#include <vector>

#include "cli/Text.h"
#include "streams/IsoTime.h"
#include "cli/TypedPaths.h"
#include "platform/Wtf8.h"

namespace tessaline::cli {
namespace {

constexpr std::size_t kColumns = 6;

// The window's row for the finding, as cells: the texts are the list's own (ListRow), except that
// the host is printed as an argument that reaches it again (ArgumentForm), and each text as
// standard output shows it (OutputText).
std::array<std::wstring, kColumns> Cells(const Finding& finding) {
  StreamRow row = ListRow(finding);
  return {OutputText(finding.host.Empty() ? row.Caption : ArgumentForm(finding.host)),
          OutputText(row.SubItems[StreamRow::kStreamName]),
          OutputText(row.SubItems[StreamRow::kStreamType]),
          OutputText(row.SubItems[StreamRow::kContentType]),
          OutputText(row.SubItems[StreamRow::kBaseType]),
          OutputText(row.SubItems[StreamRow::kSize])};
}

void AppendCell(std::wstring& line, std::wstring_view text, std::size_t width, bool right) {
  const std::wstring pad(width > text.size() ? width - text.size() : 0, L' ');
  if (right) line += pad;
  line += text;
  if (!right) line += pad;
}

std::string CsvField(std::wstring_view text) {
  const std::string bytes = EncodeWtf8(text);
  if (bytes.find_first_of(",\"\r\n") == std::string::npos) return bytes;
  std::string quoted = "\"";
  for (const char c : bytes) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

template <typename Text>
std::string CsvLine(const std::array<Text, kColumns>& cells, const std::vector<std::wstring>& more) {
  std::string line;
  for (std::size_t i = 0; i < kColumns; ++i) {
    if (i > 0) line += ',';
    line += CsvField(cells[i]);
  }
  for (const std::wstring& cell : more) line += ',' + CsvField(cell);
  return line + "\r\n";
}

std::wstring Upper(std::wstring_view text) {
  std::wstring upper(text);
  for (wchar_t& c : upper) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
  }
  return upper;
}

// The titles of the columns after the list's six, in CsvColumns' order.
std::vector<std::wstring> MoreTitles(const CsvColumns& columns) {
  std::vector<std::wstring> titles;
  for (const HashAlgorithm algorithm : columns.hashes) titles.push_back(Upper(HashAlgorithmName(algorithm)));
  for (const CsvGroup group : columns.groups) {
    switch (group) {
      case CsvGroup::Id:
        titles.insert(titles.end(), {L"Record", L"Sequence", L"Attribute Id"});
        break;
      case CsvGroup::Times:
        titles.insert(titles.end(), {L"Created", L"Modified", L"MFT Changed", L"Accessed"});
        break;
      case CsvGroup::NameTimes:
        titles.insert(titles.end(),
                      {L"Name Created", L"Name Modified", L"Name MFT Changed", L"Name Accessed"});
        break;
      case CsvGroup::Zone:
        titles.insert(titles.end(), {L"ZoneId", L"HostUrl", L"ReferrerUrl", L"HostIpAddress"});
        break;
    }
  }
  return titles;
}

template <typename Number>
std::wstring NumberCell(const std::optional<Number>& number) {
  return number ? std::to_wstring(*number) : std::wstring();
}

std::wstring TimeCell(std::uint64_t fileTime) {
  return FromUtf8(Iso8601FromFileTime(fileTime).value_or(""));
}

void AddTimeCells(const std::optional<HostTimes>& times, std::vector<std::wstring>& cells) {
  if (!times) {
    cells.insert(cells.end(), 4, std::wstring());
    return;
  }
  for (const std::uint64_t time : {times->created, times->modified, times->mftChanged, times->accessed}) {
    cells.push_back(TimeCell(time));
  }
}

// The finding's cells under MoreTitles.
std::vector<std::wstring> MoreCells(const Finding& finding, const CsvColumns& columns) {
  std::vector<std::wstring> cells;
  for (const HashAlgorithm algorithm : columns.hashes) {
    const auto digest = std::find_if(finding.hashes.begin(), finding.hashes.end(),
                                     [algorithm](const Digest& d) { return d.algorithm == algorithm; });
    cells.push_back(digest == finding.hashes.end() ? std::wstring() : FromUtf8(digest->hex));
  }
  for (const CsvGroup group : columns.groups) {
    switch (group) {
      case CsvGroup::Id: {
        const std::optional<FileIdentity>& id = finding.identity;
        cells.push_back(id ? std::to_wstring(id->record) : std::wstring());
        cells.push_back(id ? NumberCell(id->sequence) : std::wstring());
        cells.push_back(NumberCell(finding.attributeId));
        break;
      }
      case CsvGroup::Times:
        AddTimeCells(finding.times, cells);
        break;
      case CsvGroup::NameTimes:
        AddTimeCells(finding.nameTimes, cells);
        break;
      case CsvGroup::Zone: {
        const std::optional<ZoneTransferRecord>& zone = finding.zone;
        cells.push_back(zone ? NumberCell(zone->zoneId) : std::wstring());
        for (const wchar_t* key : {L"HostUrl", L"ReferrerUrl", L"HostIpAddress"}) {
          const auto value = zone ? ZoneValue(*zone, key) : std::nullopt;
          cells.emplace_back(value.value_or(std::wstring_view()));
        }
        break;
      }
    }
  }
  return cells;
}

// A JSON object written as it is built: compact, members in the order given, every string
// through JsonString (so a lone surrogate in a name is escaped as itself, never replaced), with
// no tree built and no text encoded twice.
class JsonObject {
 public:
  explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
  ~JsonObject() { out_ += '}'; }
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;

  // Keys the program names are ASCII; a key read from a volume goes through JsonString.
  std::string& Key(std::string_view key) {
    Separate();
    out_ += '"';
    out_ += key;
    out_ += "\":";
    return out_;
  }
  std::string& Key(std::wstring_view key) {
    Separate();
    out_ += JsonString(key);
    out_ += ':';
    return out_;
  }
  void String(std::string_view key, std::wstring_view value) { Key(key) += JsonString(value); }
  void Number(std::string_view key, std::uint64_t value) { Key(key) += std::to_string(value); }
  void Bool(std::string_view key, bool value) { Key(key) += value ? "true" : "false"; }

 private:
  void Separate() {
    if (any_) out_ += ',';
    any_ = true;
  }
  std::string& out_;
  bool any_ = false;
};

void AddTimes(std::string& out, const HostTimes& times) {
  JsonObject object(out);
  const auto add = [&object](std::string_view key, std::uint64_t fileTime) {
    // A value no calendar holds (a hostile volume's) is left out rather than invented.
    std::string text = "\"";
    if (AppendIso8601FromFileTime(fileTime, text)) object.Key(key) += text + '"';
  };
  add("created", times.created);
  add("modified", times.modified);
  add("mft_changed", times.mftChanged);
  add("accessed", times.accessed);
}

// The evidence fields, each only where the engine gave it.
void AddEvidence(const Finding& finding, JsonObject& object) {
  if (finding.identity) {
    JsonObject id(object.Key("id"));
    id.Number("record", finding.identity->record);
    if (finding.identity->sequence) id.Number("sequence", *finding.identity->sequence);
    if (finding.attributeId) id.Number("attribute", *finding.attributeId);
  }
  if (!finding.hashes.empty()) {
    JsonObject hashes(object.Key("hashes"));
    for (const Digest& digest : finding.hashes) {
      hashes.Key(Utf8(HashAlgorithmName(digest.algorithm))) += '"' + digest.hex + '"';
    }
  }
  if (finding.times) AddTimes(object.Key("times"), *finding.times);
  if (finding.nameTimes) AddTimes(object.Key("name_times"), *finding.nameTimes);
}

}  // namespace

std::string TableText(std::span<const Finding> findings) {
  std::array<std::size_t, kColumns> widths{};
  for (std::size_t i = 0; i < kColumns; ++i) widths[i] = std::wstring_view(kColumnTitles[i]).size();
  // Names as a terminal may show them: control characters escaped, widths of what is shown.
  std::vector<std::array<std::wstring, kColumns>> shown;
  shown.reserve(findings.size());
  for (const Finding& finding : findings) {
    const auto cells = Cells(finding);
    std::array<std::wstring, kColumns>& escaped = shown.emplace_back();
    for (std::size_t i = 0; i < kColumns; ++i) {
      escaped[i] = TerminalText(cells[i]);
      widths[i] = std::max(widths[i], escaped[i].size());
    }
  }
  const auto line = [&widths](const std::array<std::wstring_view, kColumns>& cells) {
    std::wstring text;
    for (std::size_t i = 0; i < kColumns; ++i) {
      if (i > 0) text += L"  ";
      // The last column is the size, read best right-aligned.
      AppendCell(text, cells[i], widths[i], i + 1 == kColumns);
    }
    return EncodeWtf8(text) + "\n";
  };
  std::array<std::wstring_view, kColumns> titles{};
  std::copy(std::begin(kColumnTitles), std::end(kColumnTitles), titles.begin());
  std::string text = line(titles);
  for (const std::array<std::wstring, kColumns>& cells : shown) {
    std::array<std::wstring_view, kColumns> views{};
    std::copy(cells.begin(), cells.end(), views.begin());
    text += line(views);
  }
  return text;
}

std::string CsvHeader(const CsvColumns& columns) {
  std::array<std::wstring_view, kColumns> titles{};
  std::copy(std::begin(kColumnTitles), std::end(kColumnTitles), titles.begin());
  return CsvLine(titles, MoreTitles(columns));
}

std::string CsvRecord(const Finding& finding, const CsvColumns& columns) {
  return CsvLine(Cells(finding), MoreCells(finding, columns));
}

std::string JsonLine(const Finding& finding) {
  const auto cells = Cells(finding);
  std::string out;
  {
    JsonObject object(out);
    object.String("host", cells[0]);
    object.String("stream", cells[1]);
    object.String("type", cells[2]);
    object.String("content", cells[3]);
    if (!finding.contentRead) object.Bool("content_read", false);
    object.String("base", cells[4]);
    object.Number("size", finding.size);
    if (finding.deleted) object.Bool("deleted", true);
    if (const std::optional<ZoneTransferRecord>& zone = finding.zone) {
      // Every key as written; the parser keeps one of each, so no key is given twice.
      JsonObject fields(object.Key("zone"));
      if (zone->zoneId) fields.Key("ZoneId") += std::to_string(*zone->zoneId);
      for (const auto& [key, value] : zone->entries) fields.Key(std::wstring_view(key)) += JsonString(value);
    }
    // The host's names below the scanned folder, so that a name holding "\\" cannot be read as
    // two; escaped as the host is (OutputText).
    if (!finding.hostComponents.empty()) {
      std::string& names = object.Key("host_components");
      names += '[';
      for (std::size_t i = 0; i < finding.hostComponents.size(); ++i) {
        if (i > 0) names += ',';
        names += JsonString(OutputText(finding.hostComponents[i]));
      }
      names += ']';
    }
    AddEvidence(finding, object);
  }
  return out + "\n";
}

}  // namespace tessaline::cli
