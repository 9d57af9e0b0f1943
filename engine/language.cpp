/*
 * Reads language files as runs of fixed 64-byte records and turns them back into bytes, and
 * compares language names with a case folding that keeps byte lengths. A Language instance finds
 * the current file in its Language folder, reopening it on every text request, and works out which
 * manual to open. The free GetMessageText forwards to whichever Language was last given to
 * SetLanguageService, so that pointer is the only state shared between callers.
 */
#include "engine/language.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace tvx {

namespace {

// Not owned; while it is null the free GetMessageText returns an empty string.
Language* g_languageService = nullptr;

// Case folding for names: ASCII, plus the Latin-1 capitals as UTF-8 carries
// them (C3 80..C3 9E, except the multiplication sign C3 97).
std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    auto c = static_cast<unsigned char>(folded[i]);
    // Each branch folds a character without changing its byte count, so positions in the folded
    // name match positions in the original.
    if (c >= 'A' && c <= 'Z') {
      folded[i] = static_cast<char>(c - 'A' + 'a');
    } else if (c == 0xC3 && i + 1 < folded.size()) {
      auto n = static_cast<unsigned char>(folded[i + 1]);
      if (n >= 0x80 && n <= 0x9E && n != 0x97)
        folded[i + 1] = static_cast<char>(n + 0x20);
      ++i;
    }
  }
  return folded;
}

// Position of the first occurrence of `needle` in `text`, letter case ignored.
std::size_t FindIgnoringCase(std::string_view text, std::string_view needle) {
  // Both texts are folded in full, so the position found applies unchanged to the unfolded text.
  return FoldName(text).find(FoldName(needle));
}

}  // namespace

LanguageText DecodeLanguageRecord(std::span<const std::uint8_t, kLanguageRecordSize> bytes) {
  LanguageText record;
  record.Length = bytes[0];
  std::copy_n(bytes.begin() + 1, kLanguageTextSize,
              reinterpret_cast<std::uint8_t*>(record.Text.data()));
  record.Filler = bytes[61];
  // Little-endian: bytes 62 = 0xF3 and 63 = 0x00 give 243. The length byte is kept as stored, even
  // above 60.
  record.Id = static_cast<std::uint16_t>(bytes[62] | (bytes[63] << 8));
  return record;
}

LanguageRecordBytes EncodeLanguageRecord(const LanguageText& record) {
  LanguageRecordBytes bytes{};
  bytes[0] = record.Length;
  std::copy_n(reinterpret_cast<const std::uint8_t*>(record.Text.data()), kLanguageTextSize,
              bytes.begin() + 1);
  bytes[61] = record.Filler;
  bytes[62] = static_cast<std::uint8_t>(record.Id & 0xFF);
  bytes[63] = static_cast<std::uint8_t>(record.Id >> 8);
  return bytes;
}

std::string LanguageRecordText(const LanguageText& record) {
  // A stored length of 200 yields 60 characters, so a bad length byte never reads past Text.
  std::size_t length = std::min<std::size_t>(record.Length, kLanguageTextSize);
  return std::string(record.Text.data(), length);
}

bool MakeLanguageRecord(std::uint16_t id, std::string_view text, std::uint8_t filler,
                        LanguageText& record) {
  if (text.size() > kLanguageTextSize)
    return false;
  // A fresh record leaves every Text byte after the copied text at zero.
  LanguageText made;
  made.Length = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), made.Text.begin());
  made.Filler = filler;
  made.Id = id;
  record = made;
  return true;
}

std::string ReadLanguageText(const std::filesystem::path& file, int Id) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return {};
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg reports -1 when the stream cannot give a position.
  if (size < 0)
    return {};
  in.seekg(0, std::ios::beg);
  // Only whole records count; a part record at the end is never read.
  const auto count = static_cast<std::uint64_t>(size) / kLanguageRecordSize;
  if (count == 0)
    return {};

  LanguageRecordBytes bytes{};
  LanguageText record;
  for (std::uint64_t i = 0; i < count; ++i) {
    // A short or failed read returns empty, even if earlier records were read.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size()))
      return {};
    record = DecodeLanguageRecord(bytes);
    // Ids outside 0..65535 can never match, so the loop runs to the end. Example: with three
    // records and Id 70000, the third record's text is returned.
    if (Id >= 0 && Id <= 0xFFFF && record.Id == static_cast<std::uint16_t>(Id))
      break;
  }
  // Not found: the last record read answers.
  return LanguageRecordText(record);
}

std::vector<std::string> ListFilesByMask(const std::filesystem::path& folder,
                                         std::string_view extension) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec)
    return names;
  const std::filesystem::directory_iterator end;
  while (it != end) {
    std::string name = it->path().filename().string();
    // Only a name whose ending matches is kept; the erase below then removes the first match.
    // Example: "a.lce.lce" lists as "a.lce".
    if (name.size() >= extension.size() &&
        SameLanguageName(std::string_view(name).substr(name.size() - extension.size()),
                         extension)) {
      std::size_t at = FindIgnoringCase(name, extension);
      if (at != std::string::npos)
        name.erase(at, extension.size());
      names.push_back(std::move(name));
    }
    // Advancing with an error code avoids exceptions; on failure, the names gathered so far are
    // returned.
    it.increment(ec);
    if (ec)
      break;
  }
  return names;
}

bool SameLanguageName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && FoldName(a) == FoldName(b);
}

int CheckCaptionIndex(const std::vector<std::string>& captions, std::string_view caption) {
  if (captions.empty())
    return -1;
  // The loop stops before index 0, so the first entry is never compared and serves only as the
  // fallback. With a single entry, the loop does not run.
  for (std::size_t i = captions.size() - 1; i >= 1; --i) {
    if (SameLanguageName(captions[i], caption))
      return static_cast<int>(i);
  }
  return 0;
}

std::string LanguageNameFromCaption(std::string_view caption) {
  std::string name;
  name.reserve(caption.size());
  for (char c : caption) {
    if (c != '&')
      name.push_back(c);
  }
  return name;
}

Language::Language(const std::filesystem::path& programFolder, std::string_view productName)
    : programFolder_(programFolder), languageFolder_(programFolder / "Language") {
  // Only blanks are dropped, so "Tarvix Pro" gives the prefix "TarvixPro".
  for (char c : productName) {
    if (c != ' ')
      manualPrefix_.push_back(c);
  }
}

std::vector<std::string> Language::ListLanguages() const {
  std::vector<std::string> names = ListFilesByMask(languageFolder_, ".lce");
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string fa = FoldName(a);
    const std::string fb = FoldName(b);
    // Raw bytes break ties, so "Deutsch" and "deutsch" still get a fixed order.
    return fa != fb ? fa < fb : a < b;
  });
  return names;
}

void Language::SetCurrentLanguage(std::string_view name) {
  currentFile_ = std::string(name) + ".lce";
}

std::filesystem::path Language::CurrentPath() const {
  // The name comes from the folder listing; one that would leave the folder reads nothing.
  if (currentFile_.empty() || currentFile_.find('/') != std::string::npos ||
      currentFile_.find('\0') != std::string::npos) {
    return {};
  }
  std::filesystem::path exact = languageFolder_ / currentFile_;
  std::error_code ec;
  // When the exact name is missing, the folder is scanned for the first entry whose name folds to
  // the same text.
  if (std::filesystem::exists(exact, ec))
    return exact;
  // Windows found the file whatever the letter case of its name.
  std::filesystem::directory_iterator it(languageFolder_, ec);
  const std::filesystem::directory_iterator end;
  while (!ec && it != end) {
    if (SameLanguageName(it->path().filename().string(), currentFile_))
      return it->path();
    it.increment(ec);
  }
  // With no match, the exact path is still returned; ReadLanguageText then fails to open it and
  // gives empty text.
  return exact;
}

std::string Language::GetMessageText(int Id) const {
  const std::filesystem::path path = CurrentPath();
  if (path.empty())
    return {};
  return ReadLanguageText(path, Id);
}

std::filesystem::path Language::ManualFile() const {
  const std::size_t dot = currentFile_.rfind('.');
  const std::string language =
      dot == std::string::npos ? std::string() : currentFile_.substr(0, dot);
  const std::filesystem::path help = programFolder_ / "Help";
  std::filesystem::path manual = help / (manualPrefix_ + "_Manual_" + language + ".pdf");
  std::error_code ec;
  if (std::filesystem::exists(manual, ec))
    return manual;
  return help / (manualPrefix_ + "_Manual_English.pdf");
}

void SetLanguageService(Language* service) {
  g_languageService = service;
}

Language* LanguageService() {
  return g_languageService;
}

std::string GetMessageText(int Id) {
  return g_languageService ? g_languageService->GetMessageText(Id) : std::string();
}

}  // namespace tvx
