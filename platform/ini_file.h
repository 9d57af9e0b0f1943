#pragma once
// Ini files read and written as the Windows profile routines did: section and key names match
// without regard to letter case (the first match wins), a key written twice counts once, lines
// keep their file order, integers are plain decimal text. Text is converted at the boundary
// from the file's encoding, chosen per file. Changes are kept in memory until save(), which
// writes a temporary file and renames it into place.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tvx {

enum class IniEncoding { Windows1252, Utf8 };

enum class IniStatus {
  Ok,
  TooLarge,     // the file is larger than the bound and was not read
  ReadFailed,   // the file exists but cannot be read
  WriteFailed,  // the file could not be written; the old one stays
  InvalidName,  // a name or value that would not read back as written
  NotLoaded,    // saving a file that could not be read would lose its contents
};

class IniFile {
 public:
  static constexpr qint64 kDefaultMaxSize = 1024 * 1024;

  // Reads the file; a missing file reads as empty.
  explicit IniFile(QString path, IniEncoding encoding = IniEncoding::Windows1252,
                   qint64 maxSize = kDefaultMaxSize);

  const QString& path() const { return path_; }
  // How the file was read: Ok, TooLarge or ReadFailed (then it reads as empty).
  IniStatus loadStatus() const { return loadStatus_; }

  // Section names in file order, each once.
  QStringList sections() const;
  bool sectionExists(const QString& section) const;
  // Key names of the section in file order, each once.
  QStringList keys(const QString& section) const;
  bool keyExists(const QString& section, const QString& key) const;

  // Key names with their values, in file order, each name once (its first line wins).
  QList<QPair<QString, QString>> entries(const QString& section) const;

  std::optional<QString> value(const QString& section, const QString& key) const;
  QString readString(const QString& section, const QString& key, const QString& fallback) const;
  // Optional sign and decimal digits within 32 bits; anything else gives the fallback.
  int readInteger(const QString& section, const QString& key, int fallback) const;
  // An integer other than 0 is true.
  bool readBool(const QString& section, const QString& key, bool fallback) const;

  // A rewritten key keeps its line; a new key goes at the end of its section, a new section
  // at the end of the file. Names with "=" (keys), "]" (sections) or line breaks, and values
  // with line breaks, are refused, since they would read back as something else.
  IniStatus writeString(const QString& section, const QString& key, const QString& value);
  // Whether writeString would take this key and value.
  bool canHold(const QString& key, const QString& value) const;
  // As writeString for many keys of one section, in one pass over the file; a name or value
  // writeString would refuse refuses the whole batch and nothing is written.
  IniStatus writeStrings(const QString& section, const QList<QPair<QString, QString>>& entries);
  IniStatus writeInteger(const QString& section, const QString& key, int value);
  // Removes the key's first line; the rest of the file stays as it was. Ok when it was absent.
  IniStatus deleteKey(const QString& section, const QString& key);
  IniStatus writeBool(const QString& section, const QString& key, bool value);

  // Writes the whole file through a temporary file renamed into place.
  IniStatus save();
  // The whole file as save() would write it, for a caller that writes it another way.
  QByteArray contents() const;

  // Decimal text as the profile routines read it, for values read elsewhere.
  static std::optional<int> parseInteger(const QString& text);

 private:
  struct Line {
    QString text;   // the line as it stands in the file
    QString name;   // section or key name, trimmed
    QString value;  // a key's value, trimmed
    enum Kind { Other, Section, Key } kind = Other;
  };

  // Index of the first section line with that name; -1 for none.
  int findSection(const QString& section) const;
  // Lines of the section's body: [first, end).
  int sectionEnd(int sectionLine) const;
  int findKey(int sectionLine, const QString& key) const;

  QString path_;
  IniEncoding encoding_;
  IniStatus loadStatus_ = IniStatus::Ok;
  QString lineBreak_;
  std::vector<Line> lines_;
};

}  // namespace tvx
