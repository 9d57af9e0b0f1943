#include "platform/associations.h"

#include "platform/desktop_entry.h"
#include "platform/ini_file.h"
#include "platform/places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QTemporaryDir>

namespace tvx {
namespace {

constexpr const char* kDefaults = "Default Applications";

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
  return QStringLiteral("tarvix-") + extension.toLower() + QStringLiteral("file.desktop");
}

QString Associations::iconName(const QString& extension) {
  return QStringLiteral("tarvix-") + extension.toLower();
}

QString Associations::packageName(const QString& extension) {
  return QStringLiteral("tarvix-") + extension.toLower() + QStringLiteral(".xml");
}

QStringList Associations::filesOf(const QString& extension) const {
  QStringList files{tools_.mimePackagePath(packageName(extension))};
  for (const int size : FreedesktopTools::iconSizes())
    files << tools_.iconFiles(QStringLiteral("mimetypes"), size, iconName(extension));
  files << places().applications() + QLatin1Char('/') + handlerId(extension);
  return files;
}

bool Associations::installMimePackage(const QString& mime, const QString& extension) {
  // The tool copies the package under its own name.
  const QTemporaryDir folder;
  if (!folder.isValid())
    return false;
  const QString file = folder.filePath(packageName(extension));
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
  return DesktopFiles::writeReplacing(file, xml.toUtf8()) &&
         tools_.installMimePackage(file) == DesktopToolStatus::Ok;
}

bool Associations::installIcon(const QString& extension, const QString& icon) {
  // Without a picture the type shows the desktop's own icon.
  if (!QFileInfo(icon).isFile())
    return true;

  const QImage picture(icon);
  if (picture.isNull())
    return true;  // not a picture the theme could hold
  const QTemporaryDir folder;
  if (!folder.isValid())
    return false;
  for (const int size : FreedesktopTools::iconSizes()) {
    const QString file =
        folder.filePath(QStringLiteral("%1-%2.png").arg(iconName(extension)).arg(size));
    if (!picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
             .save(file, "PNG") ||
        tools_.installIcon(file, QStringLiteral("mimetypes"), size, iconName(extension)) !=
            DesktopToolStatus::Ok)
      return false;
  }
  return true;
}

void Associations::refreshCaches() {
  // The caches are rebuilt where the tools are there; without them the files still count.
  tools_.refreshMimeDatabase();
  tools_.refreshDesktopDatabase();
  tools_.refreshIcons();
}

AssociationStatus Associations::registerFileType(const QString& extension, const QString& program,
                                                 const QString& icon) {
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
                          command) != SettingsStatus::Ok)
    return AssociationStatus::SettingsFailed;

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
  if (DesktopFiles::write(places().applications(), id.chopped(8), entry).isEmpty())
    return AssociationStatus::HandlerFailed;

  IniFile defaults(places().mimeDefaults(), IniEncoding::Utf8);
  if (defaults.writeString(QLatin1String(kDefaults), mime, id) != IniStatus::Ok)
    return AssociationStatus::DefaultFailed;
  QDir().mkpath(places().configFolder);
  if (defaults.save() != IniStatus::Ok)
    return AssociationStatus::DefaultFailed;
  refreshCaches();
  return AssociationStatus::Ok;
}

AssociationStatus Associations::unregisterFileType(const QString& classesKey) {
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
  IniFile defaults(places().mimeDefaults(), IniEncoding::Utf8);
  if (defaults.readString(QLatin1String(kDefaults), mime, QString()) == handlerId(ext)) {
    defaults.deleteKey(QLatin1String(kDefaults), mime);
    // A defaults file that held only ours goes with it.
    const bool empty = defaults.keys(QLatin1String(kDefaults)).isEmpty() &&
                       defaults.sections() == QStringList{QLatin1String(kDefaults)};
    if (empty ? !QFile::remove(places().mimeDefaults()) : defaults.save() != IniStatus::Ok)
      return AssociationStatus::DefaultFailed;
  }
  // What the install log did not already take away.
  for (const QString& file : filesOf(ext)) {
    const QFileInfo info(file);
    if ((info.isSymLink() || info.isFile()) && !QFile::remove(file))
      return AssociationStatus::HandlerFailed;
  }
  refreshCaches();
  tools_.removeEmptyPlaces();
  return AssociationStatus::Ok;
}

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
