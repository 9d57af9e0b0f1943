#pragma once
// A downloaded package opened as a ZIP, every entry checked before anything is written, then
// unpacked into a staging folder.
#include <QString>

namespace tvx::update {

enum class ExtractStatus { Ok, CannotWrite, Refused };

ExtractStatus ExtractPackage(const QString& zipPath, const QString& stagingFolder);

}  // namespace tvx::update
