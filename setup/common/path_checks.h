#pragma once
// Paths that come from outside (rules files, install logs, settings) are used only when they
// stay where they belong.
#include <QString>

namespace tvx::setup {

// An absolute path in its normal form: no ".", "..", doubled "/" or trailing "/" (the root
// aside), no control characters.
bool IsAbsoluteNormalised(const QString& path);

// `relative` ("\" or "/" separated) below `folder`, normalised; empty when it is empty,
// absolute, or would end outside the folder or at the folder itself.
QString PathInside(const QString& folder, const QString& relative);

// Whether `relative` ("\" or "/" separated) names something strictly below whatever folder it
// is joined to: not empty, not absolute, no control characters, never climbing above its start.
bool StaysBelow(const QString& relative);

// Whether `path` lies strictly below `folder` once both are normalised.
bool IsInside(const QString& path, const QString& folder);

// The folder with one trailing "/".
QString WithTrailingSlash(const QString& folder);
// The path without trailing "/" ("/" itself stays).
QString WithoutTrailingSlash(QString path);

}  // namespace tvx::setup
