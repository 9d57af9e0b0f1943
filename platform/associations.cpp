#include "platform/associations.h"

#include "platform/desktop_entry.h"
#include "platform/ini_file.h"
#include "platform/places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace tvx {
namespace {

constexpr const char* kDefaults = "Default Applications";

QString mimeappsPath() {
  return Places::configHome() + QStringLiteral("/mimeapps.list");
}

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

bool Associations::writeOwnMimeType(const QString& mime, const QString& extension) {
  const QString folder = Places::dataHome() + QStringLiteral("/mime/packages");
  if (!QDir().mkpath(folder))
    return false;
  const QString xml =
      QStringLiteral(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
          "  <mime-type type=\"%1\">\n"
          "    <comment>%2 file</comment>\n"
          "    <glob pattern=\"*.%3\"/>\n"
          "  </mime-type>\n"
          "</mime-info>\n")
          .arg(mime, extension.toUpper(), extension.toLower());
  return DesktopFiles::writeReplacing(
      folder + QStringLiteral("/tarvix-") + extension.toLower() + QStringLiteral(".xml"),
      xml.toUtf8());
}

void Associations::refreshCaches(bool mimeChanged) {
  // The caches are rebuilt when the tools are there; without them the files still count.
  const QString mimeTool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
  if (mimeChanged && !mimeTool.isEmpty())
    processes_.runAndWait(mimeTool, {Places::dataHome() + QStringLiteral("/mime")});
  const QString desktopTool =
      QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  if (!desktopTool.isEmpty())
    processes_.runAndWait(desktopTool, {Places::startMenuFolder()});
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
  const bool own = mime.startsWith(QLatin1String("application/x-tarvix-"));
  if (own && !writeOwnMimeType(mime, extension))
    return AssociationStatus::HandlerFailed;
  DesktopEntry entry;
  entry.name = QFileInfo(program).completeBaseName();
  entry.target = program;
  entry.icon = icon;
  entry.mimeTypes = {mime};
  entry.noDisplay = true;
  const QString id = handlerId(extension);
  if (DesktopFiles::write(Places::startMenuFolder(), id.chopped(8), entry).isEmpty())
    return AssociationStatus::HandlerFailed;

  IniFile defaults(mimeappsPath(), IniEncoding::Utf8);
  if (defaults.writeString(QLatin1String(kDefaults), mime, id) != IniStatus::Ok)
    return AssociationStatus::DefaultFailed;
  QDir().mkpath(Places::configHome());
  if (defaults.save() != IniStatus::Ok)
    return AssociationStatus::DefaultFailed;
  refreshCaches(own);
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
  IniFile defaults(mimeappsPath(), IniEncoding::Utf8);
  if (defaults.readString(QLatin1String(kDefaults), mime, QString()) == handlerId(ext)) {
    defaults.deleteKey(QLatin1String(kDefaults), mime);
    if (defaults.save() != IniStatus::Ok)
      return AssociationStatus::DefaultFailed;
  }
  bool mimeChanged = false;
  if (mime.startsWith(QLatin1String("application/x-tarvix-"))) {
    const QString own = Places::dataHome() + QStringLiteral("/mime/packages/tarvix-") +
                        ext.toLower() + QStringLiteral(".xml");
    if (QFileInfo::exists(own)) {
      if (!QFile::remove(own))
        return AssociationStatus::HandlerFailed;
      mimeChanged = true;
    }
  }
  refreshCaches(mimeChanged);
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
  const IniFile defaults(mimeappsPath(), IniEncoding::Utf8);
  return defaults.readString(QLatin1String(kDefaults), mimeTypeOf(ext), QString())
      .section(QLatin1Char(';'), 0, 0);
}

}  // namespace tvx
