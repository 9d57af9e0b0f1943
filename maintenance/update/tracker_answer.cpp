/*
 * Reads the tracker's page into a TrackerAnswer: after "retorno=" come version, package file name
 * and size text, separated by '&' and ended by a quote, and after that quote an optional
 * "bytes=<n>&sha256=<64 hex>" check ending at the next quote. The page is lowercased first, so the
 * name and digest rules only need to accept lowercase. understood needs the marker, a valid
 * version and an empty or acceptable name; an unacceptable name is also cleared, and a bad check
 * sets checkMalformed without touching understood.
 */
#include "maintenance/update/tracker_answer.h"

#include "engine/model/text_routines.h"

#include <QStringList>

#include <charconv>
#include <string>

namespace tvx::update {
namespace {

std::optional<PackageCheck> ParseCheck(std::string text) {
  static constexpr std::string_view kBytes = "bytes=";
  static constexpr std::string_view kSha = "sha256=";
  // The rest must be exactly "sha256=" plus 64 characters, the hex of a 32-byte digest;
  // "bytes=1234&sha256=" followed by 64 hex digits gives bytes 1234.
  const std::string bytesPart = NextToken(text, "&");
  if (bytesPart.size() <= kBytes.size() || text.size() != kSha.size() + 64 ||
      text.compare(0, kSha.size(), kSha) != 0)
    return std::nullopt;
  PackageCheck check;
  const char* first = bytesPart.data() + kBytes.size();
  const char* last = bytesPart.data() + bytesPart.size();
  // from_chars has to consume the whole value, so "12x" or an empty value fails.
  const auto [end, ec] = std::from_chars(first, last, check.bytes);
  if (ec != std::errc() || end != last || check.bytes < 0)
    return std::nullopt;
  const QByteArray hex = QByteArray::fromStdString(text.substr(kSha.size()));
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return std::nullopt;
  check.sha256 = QByteArray::fromHex(hex);
  return check;
}

}  // namespace

TrackerAnswer ParseTrackerAnswer(const QByteArray& page) {
  TrackerAnswer answer;
  std::string text = page.toLower().toStdString();
  const size_t start = text.find("retorno=");
  // Without "retorno=" the first 7 characters are dropped and parsing goes on, but the answer is
  // never understood.
  text.erase(0, start == std::string::npos ? std::min<size_t>(7, text.size()) : start + 8);
  const size_t quote = text.find('\'');
  std::string after;
  if (quote != std::string::npos) {
    after = text.substr(quote + 1);
    text.erase(quote);
  }
  // Nothing between the marker and the quote gives an understood answer with no version or file
  // name.
  if (text.empty()) {
    answer.understood = start != std::string::npos;
    return answer;
  }
  answer.version = QString::fromLatin1(NextToken(text, "&"));
  answer.fileName = QString::fromLatin1(NextToken(text, "&"));
  answer.sizeText = QString::fromLatin1(text);
  answer.understood = start != std::string::npos && IsVersionText(answer.version) &&
                      (answer.fileName.isEmpty() || IsAcceptablePackageName(answer.fileName));
  if (!IsAcceptablePackageName(answer.fileName))
    answer.fileName.clear();

  // Without a closing quote, the whole remainder is taken as the check.
  after.erase(std::min(after.find('\''), after.size()));
  if (after.rfind("bytes=", 0) == 0) {
    answer.check = ParseCheck(after);
    answer.checkMalformed = !answer.check;
  }
  return answer;
}

// Only lowercase ASCII letters, digits, '.', '_' and '-', at most 128 and not starting with '.':
// "pack205.zip" passes, while "../x.zip" or "a/b.zip" fail.
bool IsAcceptablePackageName(const QString& name) {
  if (name.isEmpty() || name.size() > 128 || name.startsWith(QLatin1Char('.')))
    return false;
  for (QChar c : name) {
    const char16_t u = c.unicode();
    if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-'))
      return false;
  }
  return true;
}

bool IsVersionText(const QString& text) {
  // Exactly what the products' versions are compared as: a fifth part or a number past 16 bits
  // would be ignored or wrap there, and an update would pass for none.
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 4)
    return false;
  for (const QString& part : parts) {
    // The five-digit cap keeps value well inside int before the 65535 check.
    if (part.isEmpty() || part.size() > 5)
      return false;
    int value = 0;
    for (QChar c : part) {
      if (c.unicode() < '0' || c.unicode() > '9')
        return false;
      value = value * 10 + (c.unicode() - '0');
    }
    if (value > 65535)
      return false;
  }
  return true;
}

}  // namespace tvx::update
