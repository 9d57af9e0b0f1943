#include "tools/lcec/lcec.h"

#include <array>
#include <charconv>

namespace tvx::lcec {

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F; 0 where the byte is unassigned.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string HexCode(char32_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  int shift = 12;
  while (shift < 28 && (c >> (shift + 4)) != 0) shift += 4;
  for (; shift >= 0; shift -= 4) {
    hex.push_back(kDigits[(c >> shift) & 0xF]);
  }
  return "U+" + hex;
}

std::optional<char> ToWindows1252(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return static_cast<char>(c);
  if (c >= 0xA0 && c <= 0xFF) return static_cast<char>(static_cast<unsigned char>(c));
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == c) {
      return static_cast<char>(static_cast<unsigned char>(0x80 + i));
    }
  }
  return std::nullopt;
}

// Decodes one UTF-8 sequence at `at`; advances `at`. Nothing on malformed input.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t extra = 0;
  char32_t c = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1; c = lead & 0x1F; min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2; c = lead & 0x0F; min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3; c = lead & 0x07; min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (at + extra >= text.size()) return std::nullopt;
  for (std::size_t i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  at += extra + 1;
  return c;
}

}  // namespace

std::optional<std::string> Utf8ToWindows1252(std::string_view utf8, std::string& why) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    const std::size_t start = at;
    const std::optional<char32_t> c = DecodeUtf8(utf8, at);
    if (!c) {
      why = "malformed UTF-8 at byte " + std::to_string(start + 1) + " of the text";
      return std::nullopt;
    }
    const std::optional<char> byte = ToWindows1252(*c);
    if (!byte) {
      why = (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F))
                ? "control character " + HexCode(*c) + " in the text"
                : "character " + HexCode(*c) + " cannot be written in Windows-1252";
      return std::nullopt;
    }
    out.push_back(*byte);
  }
  return out;
}

bool ParseSource(std::string_view source, const Options& options,
                 std::vector<RLanguageText>& records, std::vector<Error>& errors) {
  std::vector<RLanguageText> parsed;
  std::vector<Error> found;
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);

  // A faulty line still counts as a record, so later lines are judged rightly.
  std::size_t lineNumber = 0;
  while (!source.empty()) {
    ++lineNumber;
    const std::size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;

    const std::size_t tab = line.find('\t');
    const std::string_view numberText = line.substr(0, tab);
    unsigned long number = 0;
    const auto [ptr, ec] =
        std::from_chars(numberText.data(), numberText.data() + numberText.size(), number);
    if (tab == std::string_view::npos || numberText.empty() || ec == std::errc::invalid_argument ||
        ptr != numberText.data() + numberText.size()) {
      found.push_back({lineNumber, "expected a number, a tab and the text"});
      parsed.emplace_back();
      continue;
    }
    if (ec == std::errc::result_out_of_range || number > 0xFFFF) {
      found.push_back({lineNumber, "number " + std::string(numberText) + " is outside 0 to 65535"});
      parsed.emplace_back();
      continue;
    }
    if (options.sequential && number != parsed.size()) {
      found.push_back({lineNumber, "number " + std::to_string(number) + " where " +
                                       std::to_string(parsed.size()) + " was expected"});
    }

    std::string why;
    const std::optional<std::string> text = Utf8ToWindows1252(line.substr(tab + 1), why);
    RLanguageText record;
    if (!text) {
      found.push_back({lineNumber, "number " + std::to_string(number) + ": " + why});
    } else if (!MakeLanguageRecord(static_cast<std::uint16_t>(number), *text, options.filler,
                                   record)) {
      found.push_back({lineNumber, "number " + std::to_string(number) + ": text is " +
                                       std::to_string(text->size()) +
                                       " characters long, the limit is " +
                                       std::to_string(kLanguageTextSize)});
    }
    parsed.push_back(record);
  }

  if (options.records && parsed.size() != *options.records) {
    found.push_back({0, std::to_string(*options.records) + " records expected, " +
                            std::to_string(parsed.size()) + " found"});
  }
  if (!found.empty()) {
    errors.insert(errors.end(), found.begin(), found.end());
    return false;
  }
  records = std::move(parsed);
  return true;
}

std::string EncodeRecords(const std::vector<RLanguageText>& records) {
  std::string image;
  image.reserve(records.size() * kLanguageRecordSize);
  for (const RLanguageText& record : records) {
    const LanguageRecordBytes bytes = EncodeLanguageRecord(record);
    image.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return image;
}

}  // namespace tvx::lcec
