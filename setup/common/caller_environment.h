#pragma once
// What the installer, the updater and the uninstaller take from whoever started them. Run by
// root they act for the whole machine: the umask of the caller does not choose their modes, and
// folders named by another user's environment (as `su` without "-" or `sudo -E` leave them) are
// not acted in.
#include <QString>

namespace tvx::setup {

// Folders these programs make are 0755, programs 0755, other files 0644 and private ones stay
// private, whatever umask the caller had. Called first thing by each program.
void UseOwnModes();

enum class EnvironmentStatus { Ready, Failed };

// Run by root, keeps of the caller's environment only the display, the locale, the time zone,
// the terminal and the folders ForeignHomeFolder judges, and sets PATH to the system's folders:
// Qt's plugins and the helper programs then come from the system, never from folders a
// caller's variables name. Others' runs keep their environment. Called first thing by each
// program, before Qt or any library reads a variable; Failed when the environment could not be
// rebuilt, and the program must not go on.
EnvironmentStatus UseRootsOwnEnvironment();

// The variable naming a folder (HOME, an XDG folder, the temporary folder or the machine's
// program folder) that another user controls: it, a folder above it or a link on its way
// belongs to someone other than this user or root, or others may write it. Empty when none
// does.
QString ForeignHomeFolder();

// The refusal of such an environment, the same for every program; `program` is "installer",
// "updater" or "uninstaller".
QString ForeignHomeText(const QString& variable, const QString& program);

// The place of a settings file this run would read or write that another user controls (see
// SettingsStore::foreignPlace): the user's own files, and for root the machine's too. Empty
// when none is.
QString ForeignSettingsPlace();

// The refusal of such settings, the same for every program.
QString ForeignSettingsText(const QString& place, const QString& program);

}  // namespace tvx::setup
