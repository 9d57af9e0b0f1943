#pragma once
// The installer's own system routines: the system's version text, links in the special places,
// file types, folder paths, moving files and folder trees, and whether a program's window runs.
#include "platform/associations.h"
#include "platform/desktop_entry.h"
#include "platform/desktop_places.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tvx::setup {

// What the version query answered; Linux answers neither family.
struct SystemVersionInfo {
  std::uint32_t platform = 0;  // 1: the 9x family, 2: the NT family
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  QString servicePack;
  bool extended = false;  // product type and suite mask are known
  std::uint8_t productType = 0;
  std::uint16_t suiteMask = 0;
};
QString FormatWindowsVersion(const SystemVersionInfo& info);
// Empty here: this system belongs to neither family.
QString GetWindowsVersionText();

// Special folder numbers the installer uses.
enum SpecialFolder {
  kDesktopFolder = 0,
  kProgramsFolder = 2,
  kSendToFolder = 9,
  kStartMenuFolder = 11
};

// The drawing types a Send To entry offers the program for.
QStringList DrawingMimeTypes();

// The menus' categories: the desktop's own for entries outside the program group, a category
// of ours for the entries of the group's submenu, so no menu shows an entry twice.
QStringList MainMenuCategories(const QString& target);
inline constexpr char kGroupCategory[] = "X-Tarvix";

// A file name for a menu file: "tarvix-" and the name in lower-case ASCII letters, digits and
// "-", then `suffix` (".desktop", ".directory").
QString MenuFileId(const QString& name, const QString& suffix);

// The theme icon of a program (the picture "<program>.png" beside it is installed under this
// name), or of a document (its MIME type's icon).
QString ShortcutIconName(const QString& target);

// An entry named `name` for `target`, with its icon and the categories of `categories`.
DesktopEntry ShortcutEntry(const QString& name, const QString& target,
                           const QStringList& categories);

// A link named `name` to `target` in a special folder of `places`; the path written, empty on
// failure or when the places have no such folder (the machine has no desktop of its own).
// Send To is an entry that file managers offer under "Open With" for drawings.
QString CreateSpecialFolderLink(int folder, const QString& target, const QString& name,
                                const DesktopPlaces& places);

// The entry on the user's desktop (never for the machine) and in the menus of `places`, in that
// order. Only links actually written are added to `created`; false when any chosen place failed.
bool CreateShortcuts(QStringList& created, const DesktopEntry& entry, const DesktopPlaces& places,
                     bool desktop, bool startMenu);

// The submenus of a "\"-separated group path ("Tarvix\Tarvix CAD for Palm") as directory
// files written into `folder`, outermost first; empty when one cannot be written.
QStringList WriteGroupDirectories(const QString& folder, const QString& groupPath,
                                  const QString& icon);

AssociationStatus RegisterFileType(Associations& associations, const QString& extension,
                                   const QString& program, const QString& icon);
QString GetFileTypeCommand(const Associations& associations, const QString& extensionKey);

// The path of an existing folder with every part as the file system spells it (parts found
// without regard to case when the exact spelling is not there); empty when it is no folder.
QString ExpandLongPathName(const QString& path);

// Makes every folder of the path; failures of single folders are ignored.
void CreateFolderPath(const QString& path);

// Puts `source` at `target`, replacing a file there: a rename, or across file systems a copy to
// a temporary name beside the target and a rename. The target stays as it was when it fails.
bool ReplaceFile(const QString& source, const QString& target);

// Moves the tree's files into `target` (replacing files of the same name), folders decided by
// their type, links moved as links and never followed; emptied source folders are removed.
// False when anything stayed behind.
bool MoveFolderTree(const QString& source, const QString& target);

}  // namespace tvx::setup
