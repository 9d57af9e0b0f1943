/*
 * Keeps an ini file in memory as a vector of parsed lines, each holding its exact text plus the
 * section or key name and value read from it. The constructor fills that vector once. Every lookup
 * walks it in order, finding the first section line whose name matches regardless of case, then
 * the first key line before the next section line. Writes edit, insert or erase entries and
 * rebuild only the touched lines' text, so other lines, comments and blank lines go back out
 * unchanged. contents() joins the texts with the file's line break and encodes them, and save()
 * refuses to write when the load failed.
 */
#include "platform/ini_file.h"

#include "platform/text_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <charconv>

namespace tvx {
namespace {

bool isBlank(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The profile routines trim blanks and tabs around names and values, nothing else.
QString trimBlanks(const QString& s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && isBlank(s[b]))
    ++b;
  while (e > b && isBlank(s[e - 1]))
    --e;
  return s.mid(b, e - b);
}

// Tab is the one control character let through, since it may sit inside a name or value; any other
// character below 0x20, such as a line break, would split or change the line when read back.
bool hasControl(const QString& s) {
  for (const QChar c : s) {
    if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
      return true;
  }
  return false;
}

QString decode(const QByteArray& bytes, IniEncoding encoding) {
  if (encoding == IniEncoding::Windows1252)
    return FromWindows1252(std::string_view(bytes.constData(), bytes.size()));
  QByteArrayView v(bytes);
  // A UTF-8 byte order mark is dropped before decoding, so the first line is not read with it in
  // front; encode() writes no mark.
  if (v.startsWith("\xEF\xBB\xBF"))
    v = v.sliced(3);
  return QString::fromUtf8(v);
}

QByteArray encode(const QString& text, IniEncoding encoding) {
  if (encoding == IniEncoding::Windows1252) {
    const std::string s = ToWindows1252(text);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
  }
  return text.toUtf8();
}

// A text that would come back from the file as it went in.
bool storable(const QString& s, IniEncoding encoding) {
  // Refuses what the reader would change: a control character, or a blank or tab at either end,
  // which the parse trims away. For Windows-1252 the text must also come back identical from
  // ToWindows1252 followed by FromWindows1252.
  if (hasControl(s) || trimBlanks(s) != s)
    return false;
  return encoding == IniEncoding::Utf8 || FromWindows1252(ToWindows1252(s)) == s;
}

}  // namespace

IniFile::IniFile(QString path, IniEncoding encoding, qint64 maxSize)
    : path_(std::move(path)), encoding_(encoding) {
  // This break serves a new or single-line file; a file with breaks supplies its own below, CRLF
  // winning if the text contains it anywhere.
  lineBreak_ = encoding == IniEncoding::Windows1252 ? QStringLiteral("\r\n") : QStringLiteral("\n");
  const QFileInfo info(path_);
  // A missing path reads as an empty file with status Ok; a dangling link is not treated as
  // missing, fails isFile() below and gives ReadFailed.
  if (!info.exists() && !info.isSymLink())
    return;
  if (!info.isFile()) {
    loadStatus_ = IniStatus::ReadFailed;
    return;
  }
  if (info.size() > maxSize) {
    loadStatus_ = IniStatus::TooLarge;
    return;
  }
  QFile f(path_);
  if (!f.open(QIODevice::ReadOnly)) {
    loadStatus_ = IniStatus::ReadFailed;
    return;
  }
  // Reading one byte past the bound catches a file that grew after the size check: with a bound of
  // 1 MiB, a file now 1 MiB + 10 bytes yields 1 MiB + 1 bytes here and is TooLarge.
  const QByteArray bytes = f.read(maxSize + 1);
  if (bytes.size() > maxSize) {  // it grew while we looked
    loadStatus_ = IniStatus::TooLarge;
    return;
  }
  if (f.error() != QFileDevice::NoError) {
    loadStatus_ = IniStatus::ReadFailed;
    return;
  }
  const QString text = decode(bytes, encoding);
  if (text.contains(QLatin1String("\r\n")))
    lineBreak_ = QStringLiteral("\r\n");
  else if (text.contains(QLatin1Char('\n')))
    lineBreak_ = QStringLiteral("\n");
  QStringList raw = text.split(QLatin1Char('\n'));
  // A final break splits into a trailing empty string that is not a line: "a\nb\n" gives "a", "b",
  // "" and keeps two lines. Without this, each load and save would add a blank line. An empty file
  // ends with no lines at all.
  if (!raw.isEmpty() && raw.last().isEmpty())
    raw.removeLast();
  lines_.reserve(static_cast<std::size_t>(raw.size()));
  for (QString& r : raw) {
    // Lines are split on '\n' only, so a CRLF line keeps its '\r' until here; a '\r' elsewhere in
    // a line stays in its text.
    if (r.endsWith(QLatin1Char('\r')))
      r.chop(1);
    Line line;
    line.text = r;
    const QString t = trimBlanks(r);
    const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // A section line starts with '[' and has a ']' after it; the name runs to the last ']' and is
    // trimmed, so "[ Main ]" names "Main". Otherwise '=' after the first character makes a key: "
    // Size = 12 " gives name "Size", value "12". "=12" and every other line stay Other, kept only
    // as text.
    if (t.startsWith(QLatin1Char('[')) && close > 0) {
      line.kind = Line::Section;
      line.name = trimBlanks(t.mid(1, close - 1));
    } else if (eq > 0) {
      line.name = trimBlanks(t.left(eq));
      line.value = trimBlanks(t.mid(eq + 1));
      if (!line.name.isEmpty())
        line.kind = Line::Key;
    }
    lines_.push_back(std::move(line));
  }
}

// Only the first section of a name counts: a later section with the same name, and its keys, are
// reached by no lookup or write.
int IniFile::findSection(const QString& section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Line::Section &&
        lines_[i].name.compare(section, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

// The body ends at the next section line or the end of the vector; lines before the first section
// belong to no section.
int IniFile::sectionEnd(int sectionLine) const {
  std::size_t i = static_cast<std::size_t>(sectionLine) + 1;
  while (i < lines_.size() && lines_[i].kind != Line::Section)
    ++i;
  return static_cast<int>(i);
}

int IniFile::findKey(int sectionLine, const QString& key) const {
  const int end = sectionEnd(sectionLine);
  for (int i = sectionLine + 1; i < end; ++i) {
    const Line& l = lines_[static_cast<std::size_t>(i)];
    if (l.kind == Line::Key && l.name.compare(key, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

QStringList IniFile::sections() const {
  QStringList out;
  for (const Line& l : lines_) {
    if (l.kind == Line::Section && !out.contains(l.name, Qt::CaseInsensitive))
      out << l.name;
  }
  return out;
}

bool IniFile::sectionExists(const QString& section) const {
  return findSection(section) >= 0;
}

QStringList IniFile::keys(const QString& section) const {
  QStringList out;
  for (const auto& entry : entries(section))
    out << entry.first;
  return out;
}

QList<QPair<QString, QString>> IniFile::entries(const QString& section) const {
  QList<QPair<QString, QString>> out;
  const int s = findSection(section);
  if (s < 0)
    return out;
  const int end = sectionEnd(s);
  QSet<QString> seen;
  for (int i = s + 1; i < end; ++i) {
    const Line& l = lines_[static_cast<std::size_t>(i)];
    // Names are compared case-folded, so "Size" and "SIZE" are one key and the first line's
    // spelling and value are reported.
    if (l.kind == Line::Key && !seen.contains(l.name.toCaseFolded())) {
      seen.insert(l.name.toCaseFolded());
      out.append({l.name, l.value});
    }
  }
  return out;
}

bool IniFile::keyExists(const QString& section, const QString& key) const {
  return value(section, key).has_value();
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
  const int s = findSection(section);
  // A missing section gives -1 here too, so the one check below covers both a missing section and
  // a missing key.
  const int k = s < 0 ? -1 : findKey(s, key);
  if (k < 0)
    return std::nullopt;
  return lines_[static_cast<std::size_t>(k)].value;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& fallback) const {
  return value(section, key).value_or(fallback);
}

// from_chars accepts a leading '-' but not '+', so one '+' is stripped here and a second is
// refused. "+12" gives 12, while "++12", "", "12 ", "0x10" and a value beyond 32 bits give
// nothing. A character outside Latin-1 becomes '?' in toLatin1 and fails too.
std::optional<int> IniFile::parseInteger(const QString& text) {
  QByteArray digits = text.toLatin1();
  if (digits.startsWith('+'))
    digits.remove(0, 1);
  if (digits.isEmpty() || digits.startsWith('+'))
    return std::nullopt;
  int v = 0;
  const char* end = digits.constData() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.constData(), end, v);
  if (ec != std::errc() || ptr != end)
    return std::nullopt;
  return v;
}

int IniFile::readInteger(const QString& section, const QString& key, int fallback) const {
  const std::optional<QString> v = value(section, key);
  return v ? parseInteger(*v).value_or(fallback) : fallback;
}

bool IniFile::readBool(const QString& section, const QString& key, bool fallback) const {
  // The fallback travels as 1 or 0, so a missing or unparsable value gives it back, and any other
  // integer, "-1" included, is true.
  return readInteger(section, key, fallback ? 1 : 0) != 0;
}

IniStatus IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  return writeStrings(section, {{key, value}});
}

IniStatus IniFile::deleteKey(const QString& section, const QString& key) {
  const int s = findSection(section);
  const int k = s < 0 ? -1 : findKey(s, key);
  // Only the first matching line goes; a later duplicate in the same section then becomes the
  // key's value.
  if (k >= 0)
    lines_.erase(lines_.begin() + k);
  return IniStatus::Ok;
}

bool IniFile::canHold(const QString& key, const QString& value) const {
  // A key starting with '[' is refused since "[x]=1" would read back as section "x". A key with
  // '=' would split early: key "a=b" with value "1" reads back as key "a" with value "b=1".
  return !key.isEmpty() && !key.contains(QLatin1Char('=')) && !key.startsWith(QLatin1Char('[')) &&
         storable(key, encoding_) && storable(value, encoding_);
}

IniStatus IniFile::writeStrings(const QString& section,
                                const QList<QPair<QString, QString>>& entries) {
  // Everything is checked before any line changes, so a refused batch leaves the file as it was;
  // an empty batch changes nothing and creates no section.
  if (section.isEmpty() || section.contains(QLatin1Char(']')) || !storable(section, encoding_))
    return IniStatus::InvalidName;
  for (const auto& [key, value] : entries) {
    if (!canHold(key, value))
      return IniStatus::InvalidName;
  }
  if (entries.isEmpty())
    return IniStatus::Ok;
  int s = findSection(section);
  if (s < 0) {
    // A new section is set off from a non-blank last line by one blank line, then its header is
    // appended.
    if (!lines_.empty() && !trimBlanks(lines_.back().text).isEmpty())
      lines_.push_back(Line{});
    Line head;
    head.kind = Line::Section;
    head.name = section;
    head.text = QLatin1Char('[') + section + QLatin1Char(']');
    lines_.push_back(std::move(head));
    s = static_cast<int>(lines_.size()) - 1;
  }
  // Where each name stands now (its first line), and where new keys go: after the last key.
  QHash<QString, std::size_t> present;
  const int end = sectionEnd(s);
  // at starts right after the header and moves past each key line, so new keys follow the last
  // key, and comments or blank lines after it end up below them, before the next section.
  int at = s + 1;
  for (int i = s + 1; i < end; ++i) {
    const Line& l = lines_[static_cast<std::size_t>(i)];
    if (l.kind == Line::Key) {
      const QString folded = l.name.toCaseFolded();
      if (!present.contains(folded))
        present.insert(folded, static_cast<std::size_t>(i));
      at = i + 1;
    }
  }
  std::vector<Line> added;
  QHash<QString, std::size_t> addedAt;
  for (const auto& [key, value] : entries) {
    const QString folded = key.toCaseFolded();
    if (const auto it = present.constFind(folded); it != present.constEnd()) {
      // The whole line is rebuilt as name=value, so spacing around '=' and anything else on the
      // old line is not kept.
      Line& l = lines_[*it];  // the name keeps its spelling
      l.value = value;
      l.text = l.name + QLatin1Char('=') + value;
    } else if (const auto jt = addedAt.constFind(folded); jt != addedAt.constEnd()) {
      Line& l = added[*jt];
      l.value = value;
      l.text = l.name + QLatin1Char('=') + value;
    } else {
      Line line;
      line.kind = Line::Key;
      line.name = key;
      line.value = value;
      line.text = key + QLatin1Char('=') + value;
      addedAt.insert(folded, added.size());
      added.push_back(std::move(line));
    }
  }
  // Lines are inserted only after all updates, so the indexes held in present stay valid while
  // they are used.
  lines_.insert(lines_.begin() + at, std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
  return IniStatus::Ok;
}

IniStatus IniFile::writeInteger(const QString& section, const QString& key, int value) {
  return writeString(section, key, QString::number(value));
}

IniStatus IniFile::writeBool(const QString& section, const QString& key, bool value) {
  return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Each line, the last included, is followed by the break, so the written file always ends with
// one.
QByteArray IniFile::contents() const {
  QString text;
  for (const Line& l : lines_)
    text += l.text + lineBreak_;
  return encode(text, encoding_);
}

IniStatus IniFile::save() {
  if (loadStatus_ != IniStatus::Ok)
    return IniStatus::NotLoaded;
  const QByteArray bytes = contents();
  QSaveFile out(path_);
  // Unbuffered: a short write of a small file (a full disk) shows here instead of vanishing in
  // the buffer's flush, and the old file stays.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || out.write(bytes) != bytes.size() ||
      !out.commit())
    return IniStatus::WriteFailed;
  return IniStatus::Ok;
}

}  // namespace tvx
