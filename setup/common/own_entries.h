#pragma once
// What of the settings and of the menu folders belongs to the family's installations, so that
// the installer logs nothing else and the uninstaller removes nothing else, whatever a log says.
#include <QString>
#include <QStringList>

namespace tvx::setup {

inline constexpr char kFamilyKey[] = "Software\\Tarvix";
inline constexpr char kUninstallEntries[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// File names our desktop entries, MIME packages and icons begin with.
inline constexpr char kVendorPrefix[] = "tarvix-";

// A key path ("\"-separated, below its root) strictly below "Software\Tarvix", or the uninstall
// entry of `product`; letter case ignored, no empty, "." or ".." parts.
bool IsOwnSettingsKey(const QString& keyPath, const QString& product);
// Whether the key path is the uninstall entry of `product`.
bool IsUninstallEntry(const QString& keyPath, const QString& product);
// A classes-root key a file association of ours makes: ".ext" or "extfile" with a plain
// extension (letters, digits, "_" and "-").
bool IsAssociationKey(const QString& keyPath);
// Letters, digits, "_" and "-", 1 to 32 characters.
bool IsPlainExtension(const QString& extension);

// Whether the desktop entry file is ours: its name has our prefix, or what it starts or opens
// (Exec, Path, URL) lies in one of `folders`.
bool IsOwnDesktopEntry(const QString& path, const QStringList& folders);

}  // namespace tvx::setup
