/*
 * Looks up numbered texts in the one current language file, whose folder and name live in a
 * function-local static. Each lookup finds the file by name ignoring case and opens it afresh.
 * ReadLanguageText hands the path to the engine's reader and converts the result from
 * Windows-1252. FindLanguageTextId reads the whole file, at most 1 MiB, splits it into fixed-size
 * records and compares each record's text, in Windows-1252, with the wanted text.
 */
#include "setup/common/setup_language.h"

#include "engine/language.h"
#include "platform/places.h"
#include "platform/text_codec.h"

#include <QFile>

namespace tvx::setup {
namespace {

// A language file of this family holds a few hundred records; anything far larger is not one.
constexpr qint64 kMaxLanguageFileSize = 1024 * 1024;

}  // namespace

SetupLanguage& CurrentSetupLanguage() {
  static SetupLanguage language;
  return language;
}

QString CurrentLanguagePath() {
  const SetupLanguage& l = CurrentSetupLanguage();
  return Places::findCaseInsensitive(l.folder, l.fileName);
}

QString ReadLanguageText(int number) {
  const QString path = CurrentLanguagePath();
  if (path.isEmpty())
    return {};
  return FromWindows1252(tvx::ReadLanguageText(QFile::encodeName(path).toStdString(), number));
}

std::uint16_t FindLanguageTextId(const QString& text) {
  const QString path = CurrentLanguagePath();
  QFile f(path);
  // An empty path, a file over the size limit or one that cannot be opened all give number 0.
  if (path.isEmpty() || f.size() > kMaxLanguageFileSize || !f.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray bytes = f.readAll();
  // Trailing bytes that do not fill a whole record are ignored, so a file shorter than one record
  // gives 0.
  const qsizetype count = bytes.size() / static_cast<qsizetype>(kLanguageRecordSize);
  if (count == 0)
    return 0;
  const std::string wanted = ToWindows1252(text);
  // A text with a character Windows-1252 cannot hold can never match, so the loop runs to the end,
  // just as when nothing matches.
  const bool representable = FromWindows1252(wanted) == text;
  LanguageText record;
  for (qsizetype i = 0; i < count; ++i) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData()) +
                    i * static_cast<qsizetype>(kLanguageRecordSize);
    record = DecodeLanguageRecord(
        std::span<const std::uint8_t, kLanguageRecordSize>(p, kLanguageRecordSize));
    if (representable && LanguageRecordText(record) == wanted)
      break;
  }
  // After a break this is the matching record; otherwise it is the last record decoded.
  return record.Id;
}

}  // namespace tvx::setup
