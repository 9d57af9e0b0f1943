#pragma once
// The update server's answer to the tracker query: "retorno=" followed by version, "&", package
// file name, "&", size text and a closing "'". After that quote the server may add
// "bytes=<n>&sha256=<hex>" (up to the next "'" or the end), which the package must then match.
// A page without "retorno=", or whose fields are not a version and a package name, is not an
// answer of the update server at all (an error page, a portal, garbage).
#include <QByteArray>
#include <QString>

#include <optional>

namespace tvx::update {

// The largest answer page read.
inline constexpr qint64 kMaxAnswerBytes = 64 * 1024;

struct PackageCheck {
  qint64 bytes = 0;
  QByteArray sha256;  // 32 bytes
};

struct TrackerAnswer {
  QString version;   // AvailableVersion
  QString fileName;  // the package file named, empty when none (or not an acceptable name)
  QString sizeText;  // as the server writes it
  // Present when the answer announced length and digest; `checkMalformed` when it began to
  // and could not be read, which no package can then satisfy.
  std::optional<PackageCheck> check;
  bool checkMalformed = false;
  // "retorno=" was there and what follows it is empty or a version (IsVersionText),
  // optionally with an acceptable package name.
  bool understood = false;
};

TrackerAnswer ParseTrackerAnswer(const QByteArray& page);

// A package name the updater will ask for: [a-z0-9._-], not starting with ".", at most 128.
bool IsAcceptablePackageName(const QString& name);

// Four decimal numbers of 0 to 65535 separated by single dots: a version the updater can
// compare with the installed one.
bool IsVersionText(const QString& text);

}  // namespace tvx::update
