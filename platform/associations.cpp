/*
 * Registers a file extension in two places: the settings store's classes-root records and the
 * desktop's shared MIME database. The desktop side gets a MIME package, icons in each theme size,
 * a hidden desktop entry and a default-application entry for the type, followed by cache
 * refreshes. unregisterFileType() undoes these, and fileTypeCommand() reads back what opens an
 * extension. The naming helpers build every file name from the lowercased extension, so install
 * and removal find the same files. Each public operation clears problem_ first and stops at the
 * first failing step without undoing earlier ones; problem_ then holds the cause where the step
 * gives one.
 */
#include "platform/associations.h"

#include "platform/desktop_entry.h"
#include "platform/places.h"

#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>

#include <fcntl.h>
#include <unistd.h>

namespace tvx {
namespace {

// Section of the defaults file that maps a MIME type to its handler's desktop id.
constexpr const char* kDefaults = "Default Applications";

// Accepts 1 to 32 characters, each a letter or digit (Unicode ones included), "_" or "-": "dwg"
// passes, while "tar.gz" and "" fail. This keeps dots and backslashes out of the key names and
// file names built from it.
bool plainExtension(const QString& ext) {
  if (ext.isEmpty() || ext.size() > 32)
    return false;
  for (const QChar c : ext) {
    if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-'))
      return false;
  }
  return true;
}

}  // namespace

// Examples: "DXF" gives "image/vnd.dxf", and "dwt" always gets the own application type. Any other
// extension takes the database's type for a file named "x.<ext>" when that match is valid and not
// the default octet-stream type; otherwise it gets the own type.
QString Associations::mimeTypeOf(const QString& extension) {
  const QString ext = extension.toLower();
  // The shared database's names for drawings, whatever database this machine has; it knows no
  // drawing templates, which get ours.
  if (ext == QLatin1String("dwg") || ext == QLatin1String("dxf"))
    return QStringLiteral("image/vnd.") + ext;
  if (ext != QLatin1String("dwt")) {
    const QMimeType t =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
    if (t.isValid() && !t.isDefault())
      return t.name();
  }
  return QStringLiteral("application/x-tarvix-") + ext;
}

QString Associations::handlerId(const QString& extension) {
  // For "DWG" this is the prefix plus "dwgfile.desktop".
  return QStringLiteral("tarvix-") + extension.toLower() + QStringLiteral("file.desktop");
}

QString Associations::iconName(const QString& extension) {
  return QStringLiteral("tarvix-") + extension.toLower();
}

QString Associations::packageName(const QString& extension) {
  return QStringLiteral("tarvix-") + extension.toLower() + QStringLiteral(".xml");
}

// These are the paths the install writes: the MIME package, the icon file for each size and the
// desktop entry in the applications folder.
QStringList Associations::filesOf(const QString& extension) const {
  QStringList files{tools_.mimePackagePath(packageName(extension))};
  for (const int size : FreedesktopTools::iconSizes())
    files << tools_.iconFiles(QStringLiteral("mimetypes"), size, iconName(extension));
  files << places().applications() + QLatin1Char('/') + handlerId(extension);
  return files;
}

// Keeps the failure text so the caller can return a bare status while problem_ explains it.
bool Associations::placed(const PlaceFileResult& result) {
  if (!result.ok())
    problem_ = result.problem;
  return result.ok();
}

bool Associations::installMimePackage(const QString& mime, const QString& extension) {
  // %1 is the MIME type, %2 the uppercased extension in the comment ("DWG drawing"), %3 the
  // lowercase glob ("*.dwg") and %4 the icon name.
  const QString xml =
      QStringLiteral(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
          "  <mime-type type=\"%1\">\n"
          "    <comment>%2 drawing</comment>\n"
          "    <icon name=\"%4\"/>\n"
          "    <glob pattern=\"*.%3\"/>\n"
          "  </mime-type>\n"
          "</mime-info>\n")
          .arg(mime, extension.toUpper(), extension.toLower(), iconName(extension));
  return placed(tools_.installMimePackage(packageName(extension), xml.toUtf8()));
}

// A missing or unreadable picture is not a failure; the first size that cannot be placed stops the
// loop.
bool Associations::installIcon(const QString& extension, const QString& icon) {
  // Without a picture the type shows the desktop's own icon.
  if (!QFileInfo(icon).isFile())
    return true;

  const QImage picture(icon);
  if (picture.isNull())
    return true;  // not a picture the theme could hold
  for (const int size : FreedesktopTools::iconSizes()) {
    if (!placed(
            tools_.installIcon(picture, QStringLiteral("mimetypes"), size, iconName(extension))))
      return false;
  }
  return true;
}

bool Associations::refreshCaches() {
  // The caches are rebuilt where the tools are there; without them the files still count.
  const DesktopToolResult runs[] = {tools_.refreshMimeDatabase(), tools_.refreshDesktopDatabase(),
                                    tools_.refreshIcons()};
  for (const DesktopToolResult& ran : runs) {
    if (!ran.problem.isEmpty()) {
      problem_ = ran.problem;
      return false;
    }
  }
  return true;
}

// A missing defaults file is accepted and read at its usual path; any other verdict of the
// ownership walk stops with its text. Returns nullopt only after setting problem_.
std::optional<IniFile> Associations::readDefaults() {
  const TrustedFile file = OpenTrustedFile(places().mimeDefaults(), ::geteuid(), O_RDONLY);
  if (!file.ok() && file.verdict != FolderTrust::Missing) {
    problem_ = TrustText(file.verdict, file.path, file.owner);
    return std::nullopt;
  }
  // Read where the walk found it: every folder on the way is trusted, so it stays there.
  IniFile defaults(file.ok() ? file.path : places().mimeDefaults(), IniEncoding::Utf8);
  if (defaults.loadStatus() != IniStatus::Ok) {
    problem_ = QStringLiteral("cannot be read: ") + places().mimeDefaults();
    return std::nullopt;
  }
  return defaults;
}

bool Associations::writeDefaults(const IniFile& defaults) {
  return placed(WritePlaceFile(places().mimeDefaults(), defaults.contents(), ::geteuid()));
}

// Order: the classes-root records (".dwg" to "dwgfile", its icon and the `"program" "%1"` open
// command), then the MIME package and icons, the hidden desktop entry, the default mapping of the
// MIME type to that entry and the cache refresh. Each failure returns at once without undoing
// earlier steps.
AssociationStatus Associations::registerFileType(const QString& extension, const QString& program,
                                                 const QString& icon) {
  problem_.clear();
  if (!plainExtension(extension))
    return AssociationStatus::InvalidName;
  const QString type = extension + QStringLiteral("file");
  const SettingsRoot root = SettingsRoot::ClassesRoot;
  const QString command = QLatin1Char('"') + program + QStringLiteral("\" \"%1\"");
  if (settings_.writeText(root, QLatin1Char('.') + extension, QString(), type) !=
          SettingsStatus::Ok ||
      settings_.createKey(root, type) != SettingsStatus::Ok ||
      settings_.writeText(root, type + QStringLiteral("\\DefaultIcon"), QString(), icon) !=
          SettingsStatus::Ok ||
      settings_.writeText(root, type + QStringLiteral("\\shell\\open\\command"), QString(),
                          command) != SettingsStatus::Ok) {
    problem_ = QStringLiteral("the classes-root records cannot be written");
    return AssociationStatus::SettingsFailed;
  }

  const QString mime = mimeTypeOf(extension);
  if (!installMimePackage(mime, extension) || !installIcon(extension, icon))
    return AssociationStatus::HandlerFailed;
  DesktopEntry entry;
  entry.name = QFileInfo(program).completeBaseName();
  entry.target = program;
  entry.icon = iconName(extension);
  entry.categories = {QStringLiteral("Graphics"), QStringLiteral("Engineering")};
  entry.mimeTypes = {mime};
  entry.noDisplay = true;
  const QString id = handlerId(extension);
  if (!placed(WritePlaceFile(places().applications(), id, DesktopFiles::render(entry).toUtf8(),
                             ::geteuid())))
    return AssociationStatus::HandlerFailed;

  std::optional<IniFile> defaults = readDefaults();
  if (!defaults)
    return AssociationStatus::DefaultFailed;
  if (defaults->writeString(QLatin1String(kDefaults), mime, id) != IniStatus::Ok) {
    problem_ = QStringLiteral("the default cannot be written into ") + places().mimeDefaults();
    return AssociationStatus::DefaultFailed;
  }
  if (!writeDefaults(*defaults))
    return AssociationStatus::DefaultFailed;
  return refreshCaches() ? AssociationStatus::Ok : AssociationStatus::HandlerFailed;
}

// Two forms. A type key such as "dwgfile", with no backslash, only loses its classes-root key. An
// extension key such as ".dwg" also loses the default and the desktop files. A key already gone
// counts as removed.
AssociationStatus Associations::unregisterFileType(const QString& classesKey) {
  problem_.clear();
  const SettingsRoot root = SettingsRoot::ClassesRoot;
  if (!classesKey.startsWith(QLatin1Char('.'))) {
    if (classesKey.isEmpty() || classesKey.contains(QLatin1Char('\\')))
      return AssociationStatus::InvalidName;
    const SettingsStatus s = settings_.deleteKey(root, classesKey);
    return s == SettingsStatus::Ok || s == SettingsStatus::NotFound
               ? AssociationStatus::Ok
               : AssociationStatus::SettingsFailed;
  }
  const QString ext = classesKey.mid(1);
  if (!plainExtension(ext))
    return AssociationStatus::InvalidName;
  const SettingsStatus s = settings_.deleteKey(root, classesKey);
  if (s != SettingsStatus::Ok && s != SettingsStatus::NotFound)
    return AssociationStatus::SettingsFailed;

  const QString mime = mimeTypeOf(ext);
  std::optional<IniFile> defaults = readDefaults();
  if (!defaults)
    return AssociationStatus::DefaultFailed;
  // The default is removed only when it still names this handler; a default set for another
  // program is left alone.
  if (defaults->readString(QLatin1String(kDefaults), mime, QString()) == handlerId(ext)) {
    defaults->deleteKey(QLatin1String(kDefaults), mime);
    // A defaults file that held only ours goes with it.
    const bool empty = defaults->keys(QLatin1String(kDefaults)).isEmpty() &&
                       defaults->sections() == QStringList{QLatin1String(kDefaults)};
    // A file left empty is deleted instead of rewritten.
    if (empty ? !placed(RemovePlaceFile(places().mimeDefaults(), ::geteuid()))
              : !writeDefaults(*defaults))
      return AssociationStatus::DefaultFailed;
  }
  // What the install log did not already take away.
  for (const QString& file : filesOf(ext)) {
    if (!placed(RemovePlaceFile(file, ::geteuid())))
      return AssociationStatus::HandlerFailed;
  }
  if (!refreshCaches())
    return AssociationStatus::HandlerFailed;
  // Desktop folders that could not be removed are reported joined by "; ".
  const QStringList left = RemoveEmptyDesktopPlaces(places());
  if (!left.isEmpty()) {
    problem_ = left.join(QStringLiteral("; "));
    return AssociationStatus::HandlerFailed;
  }
  return AssociationStatus::Ok;
}

// First the classes-root records. A quoted command gives the text inside its first quotes
// (`"/opt/x/viewer" "%1"` gives "/opt/x/viewer"), an unclosed quote gives empty, and an unquoted
// command is returned whole. Otherwise the defaults file's entry for the extension's MIME type is
// returned, cut at the first ";": "a.desktop;b.desktop" gives "a.desktop", a desktop id rather
// than a program.
QString Associations::fileTypeCommand(const QString& extensionKey) const {
  const SettingsRoot root = SettingsRoot::ClassesRoot;
  const QString type = settings_.readText(root, extensionKey, QString(), QString());
  if (!type.isEmpty()) {
    const QString command = settings_.readText(
        root, type + QStringLiteral("\\Shell\\Open\\Command"), QString(), QString());
    if (command.startsWith(QLatin1Char('"'))) {
      const qsizetype end = command.indexOf(QLatin1Char('"'), 1);
      return end < 0 ? QString() : command.mid(1, end - 1);
    }
    if (!command.isEmpty())
      return command;
  }
  const QString ext =
      extensionKey.startsWith(QLatin1Char('.')) ? extensionKey.mid(1) : extensionKey;
  if (!plainExtension(ext))
    return {};
  const IniFile defaults(places().mimeDefaults(), IniEncoding::Utf8);
  return defaults.readString(QLatin1String(kDefaults), mimeTypeOf(ext), QString())
      .section(QLatin1Char(';'), 0, 0);
}

}  // namespace tvx
