/*
 * Decides what the installer's pages allow: the language and its file, the offered and browsed
 * install folders, whether a typed folder may be installed into, whether a program group name is
 * plain, and which page follows. CheckInstallFolder refuses bad characters, then "/" and the home
 * folder, compared both as cleaned text and as real paths walked for the effective user, then any
 * folder that is neither empty nor an earlier install of this product.
 */
#include "setup/install_pages.h"

#include "platform/handheld_sync.h"
#include "platform/places.h"
#include "platform/trusted_folder.h"
#include "setup/common/path_checks.h"
#include "setup/common/product_folder_lock.h"
#include "setup/common/setup_language.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace tvx::setup {

namespace {

bool HasUnusableCharacter(const QString& text) {
  // Control characters below 0x20, DEL, '"', '=' and '\' are refused.
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'"' || c == u'=' || c == u'\\')
      return true;
  return false;
}

// The real path the walk finds for `path` (or would give it when missing); empty when the walk
// refuses it, which the folder rules then do too.
QString WalkedPath(const QString& path) {
  const TrustedFolder walked = OpenTrustedFolder(QDir::cleanPath(path), ::geteuid());
  // The real path for a folder that exists or one still to be made; any other verdict gives an
  // empty string.
  return walked.ok() || walked.verdict == FolderTrust::Missing ? walked.folder : QString();
}

bool SameFolder(const QString& a, const QString& b) {
  // Plain text comparison first, so a walk is needed only when the texts differ.
  if (QDir::cleanPath(a) == QDir::cleanPath(b))
    return true;
  const QString real = WalkedPath(a);
  // An empty result is a refused walk, so two refused paths never count as the same folder.
  return !real.isEmpty() && real == WalkedPath(b);
}

}  // namespace

QString LanguageFileFor(int index) {
  switch (index) {
    case 0:
      return QStringLiteral("InstRecPT.lce");
    case 1:
      return QStringLiteral("InstRecENG.lce");
    case 2:
      return QStringLiteral("InstRecESP.lce");
    default:
      return {};
  }
}

int LanguageIndexFor(const QString& name) {
  // Three items, matching the three file names of LanguageFileFor in the same order.
  for (int i = 0; i < 3; ++i)
    if (name == QString::fromUtf16(kLanguageNames[i]))
      return i;
  return -1;
}

void ChooseLanguage(InstallState& state, int index) {
  const QString file = LanguageFileFor(index);
  // An unknown index leaves the state and the current language as they were.
  if (file.isEmpty())
    return;
  state.languageIndex = index;
  state.languageFileName = file;
  // The language file is then read from the installer's temporary folder.
  CurrentSetupLanguage() = {state.tempFolder, file};
}

QString DefaultInstallFolder(const QString& rootFolder, const QString& dir) {
  // QDir::filePath joins with "/", but an absolute `dir` is returned as it is.
  return QDir(rootFolder).filePath(dir);
}

QString BrowsedFolder(const QString& chosen, const QString& dir) {
  // A substring match anywhere: with `dir` "Tvx", "/opt/Tvx2" is kept as chosen, while "/opt" and
  // "/opt/" both become "/opt/Tvx".
  if (chosen.contains(dir))
    return chosen;
  return chosen.endsWith(u'/') ? chosen + dir : chosen + u'/' + dir;
}

std::optional<QString> CheckInstallFolder(const QString& text, const QString& logName) {
  if (HasUnusableCharacter(text))
    return std::nullopt;
  const QString path = WithoutTrailingSlash(text);
  // "/" and the home folder are refused even when the path only reaches them through links.
  if (!IsAbsoluteNormalised(path) || SameFolder(path, QStringLiteral("/")) ||
      SameFolder(path, Places::homeFolder()))
    return std::nullopt;
  const QFileInfo info(path);
  // isSymLink catches a dangling link, which exists() reports as absent; isDir then fails, and it
  // is refused.
  if (info.exists() || info.isSymLink()) {
    if (!info.isDir())
      return std::nullopt;
    const QDir folder(path);
    // Hidden and System make dot files and special files count as entries too.
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // A lock file no one holds is what a killed installer leaves: the run takes it over.
    const bool empty =
        entries.isEmpty() ||
        (entries == QStringList{QLatin1String(ProductFolderLock::kLockFileName)} &&
         IsLeftOverLockFile(path));
    // Only an earlier installation of this product may be written over.
    if (!empty && (!HandheldSync::isSafePathComponent(logName) ||
                   !QFileInfo(folder.filePath(logName)).isFile()))
      return std::nullopt;
  }
  // The accepted folder is returned with exactly one trailing "/".
  return path + u'/';
}

bool IsSafeGroupName(const QString& name) {
  // Splitting on both "/" and "\" keeps empty parts from a leading or doubled separator, so
  // isSafePathComponent judges those as well; surrounding spaces are refused.
  const QStringList parts = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
  for (const QString& part : parts)
    if (!HandheldSync::isSafePathComponent(part) || part.trimmed() != part)
      return false;
  return true;
}

WizardPage PageAfterShortcuts(const ShortcutPlaceChoice& places, bool handheld) {
  // The group page comes only when a program group shortcut was chosen.
  if (places.programGroup)
    return WizardPage::Group;
  return PageAfterGroup(handheld);
}

WizardPage PageAfterGroup(bool handheld) {
  return handheld ? WizardPage::Users : WizardPage::Summary;
}

}  // namespace tvx::setup
