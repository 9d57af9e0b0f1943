/*
 * Turns language source text into fixed-size language records. ParseSource walks the source line
 * by line and splits each line into a number and a text. It converts the text with
 * Utf8ToWindows1252, builds a record with MakeLanguageRecord, and collects every fault with its
 * source line instead of stopping at the first. A faulty line still adds an empty record, so later
 * checks count positions rightly; the optional setup-layout and record-count checks run on that
 * full list. Only a fault-free parse replaces the caller's records, and EncodeRecords then joins
 * the encoded records in order into the file image.
 */
#include "tools/lcec/lcec.h"

#include <charconv>

#include "engine/model/cp1252.h"

namespace tvx::lcec {

namespace {

// Gives U+ and at least four uppercase hex digits, more only as the value needs: for 0x1F600 the
// loop below raises shift to 16, since 0x1F600 >> 16 is 1 but >> 20 is 0, and five digits give
// U+1F600; 0x9 gives U+0009.
std::string HexCode(char32_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  int shift = 12;
  // Stops at 28, the top digit of a 32-bit value, so at most eight digits are written.
  while (shift < 28 && (c >> (shift + 4)) != 0)
    shift += 4;
  for (; shift >= 0; shift -= 4) {
    hex.push_back(kDigits[(c >> shift) & 0xF]);
  }
  return "U+" + hex;
}

// Controls have no place in a message text.
std::optional<char> ToWindows1252(char32_t c) {
  // C0 controls and DEL are refused here; every other character, including U+0080..U+009F, is left
  // to Windows1252Byte, and a refusal from either yields nullopt.
  if (c < 0x20 || c == 0x7F)
    return std::nullopt;
  const std::optional<unsigned char> byte = Windows1252Byte(c);
  if (!byte)
    return std::nullopt;
  return static_cast<char>(*byte);
}

void CheckSetupLayout(const std::vector<LanguageText>& records,
                      const std::vector<std::size_t>& lines, std::vector<Error>& found) {
  constexpr std::uint16_t kTrailer[] = {9998, 9999, 10000};
  const std::size_t n = records.size();
  // Five is the least that holds the two leading records and the three trailer records; returning
  // here keeps the indexes below inside the vector.
  if (n < 5) {
    found.push_back({0, "at least 5 records expected, " + std::to_string(n) + " found"});
    return;
  }
  if (records[0].Id != 0 || records[0].Length != 0)
    found.push_back({lines[0], "the first record must be number 0 with an empty text"});
  if (records[1].Id != 0)
    found.push_back(
        {lines[1], "number " + std::to_string(records[1].Id) + " where 0 was expected"});
  // Checks only the records between the two leading ones and the trailer; comparing with
  // records[1] makes the first of them exceed 0. With 0, 0, 9998, 9999, 10000, 11 the loop sees
  // only 9998 and reports it, and the trailer check then finds 9999, 10000 and 11 misplaced.
  for (std::size_t i = 2; i + 3 < n; ++i) {
    if (records[i].Id <= records[i - 1].Id || records[i].Id >= kTrailer[0]) {
      found.push_back({lines[i], "number " + std::to_string(records[i].Id) +
                                     " is not ascending below 9998 after " +
                                     std::to_string(records[i - 1].Id)});
    }
  }
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t i = n - 3 + k;
    if (records[i].Id != kTrailer[k]) {
      found.push_back({lines[i], "number " + std::to_string(records[i].Id) + " where " +
                                     std::to_string(kTrailer[k]) + " was expected"});
    }
  }
}

}  // namespace

// Decodes one character at a time with DecodeUtf8, which advances at; start keeps the sequence's
// first byte so the message gives its 1-based offset: in "abc\xC3" the cut sequence starts at
// index 3, reported as byte 4. Each character gives one output byte, so the input size bounds the
// output.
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
      // Names the refusal: C0 controls, DEL and U+0080..U+009F are called control characters,
      // anything else a character the code page lacks, so U+0081 and U+0009 read as controls and
      // U+4E2D as unwritable.
      why = (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F))
                ? "control character " + HexCode(*c) + " in the text"
                : "character " + HexCode(*c) + " cannot be written in Windows-1252";
      return std::nullopt;
    }
    out.push_back(*byte);
  }
  return out;
}

// Works on local lists so a failed parse leaves records untouched; errors is appended to, never
// cleared.
bool ParseSource(std::string_view source, const Options& options,
                 std::vector<LanguageText>& records, std::vector<Error>& errors) {
  std::vector<LanguageText> parsed;
  std::vector<Error> found;
  // Only a byte-order mark at the very start is dropped.
  if (source.starts_with("\xEF\xBB\xBF"))
    source.remove_prefix(3);

  // A faulty line still counts as a record, so later lines are judged rightly.
  std::size_t lineNumber = 0;
  std::vector<std::size_t> lines;  // the source line of each record
  while (!source.empty()) {
    // Counts every physical line, skipped ones too, so each error names the line an editor shows.
    ++lineNumber;
    const std::size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    // A last line without a newline takes the rest of the source.
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    // A line of blanks is not empty and is judged as a record.
    if (line.empty() || line.front() == '#')
      continue;

    const std::size_t tab = line.find('\t');
    const std::string_view numberText = line.substr(0, tab);
    unsigned long number = 0;
    // With no tab, numberText is the whole line and the check below fails on the tab. from_chars
    // for an unsigned type takes no sign, so "-1" fails as invalid_argument, and "1x" leaves ptr
    // short of the end.
    const auto [ptr, ec] =
        std::from_chars(numberText.data(), numberText.data() + numberText.size(), number);
    // An overflowing number still consumes all its digits, so it passes this test with
    // result_out_of_range and gets the range message below, quoting its own text.
    if (tab == std::string_view::npos || numberText.empty() || ec == std::errc::invalid_argument ||
        ptr != numberText.data() + numberText.size()) {
      found.push_back({lineNumber, "expected a number, a tab and the text"});
      parsed.emplace_back();
      lines.push_back(lineNumber);
      continue;
    }
    if (ec == std::errc::result_out_of_range || number > 0xFFFF) {
      found.push_back({lineNumber, "number " + std::string(numberText) + " is outside 0 to 65535"});
      parsed.emplace_back();
      lines.push_back(lineNumber);
      continue;
    }
    // parsed.size() counts faulty lines too, so one bad line does not shift what later lines must
    // carry; a wrong number is reported but its text is still checked.
    if (options.sequential && number != parsed.size()) {
      found.push_back({lineNumber, "number " + std::to_string(number) + " where " +
                                       std::to_string(parsed.size()) + " was expected"});
    }

    std::string why;
    // The text is everything after the first tab; a second tab stays in it and is refused as
    // control character U+0009.
    const std::optional<std::string> text = Utf8ToWindows1252(line.substr(tab + 1), why);
    LanguageText record;
    if (!text) {
      found.push_back({lineNumber, "number " + std::to_string(number) + ": " + why});
    } else if (!MakeLanguageRecord(static_cast<std::uint16_t>(number), *text, options.filler,
                                   record)) {
      found.push_back({lineNumber, "number " + std::to_string(number) + ": text is " +
                                       std::to_string(text->size()) +
                                       " characters long, the limit is " +
                                       std::to_string(kLanguageTextSize)});
    }
    // Pushed even after a fault, as a default record, so parsed and lines stay index-aligned with
    // the source records.
    parsed.push_back(record);
    lines.push_back(lineNumber);
  }

  // Runs on faulty lists too, so a layout fault is reported beside line faults.
  if (options.setupTrailer)
    CheckSetupLayout(parsed, lines, found);

  // Tests whether the optional is set, so a count of 0 is enforced too.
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

// Each record becomes kLanguageRecordSize bytes from EncodeLanguageRecord, appended in order with
// nothing between, so the image is records.size() times that size.
std::string EncodeRecords(const std::vector<LanguageText>& records) {
  std::string image;
  image.reserve(records.size() * kLanguageRecordSize);
  for (const LanguageText& record : records) {
    const LanguageRecordBytes bytes = EncodeLanguageRecord(record);
    image.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return image;
}

}  // namespace tvx::lcec
