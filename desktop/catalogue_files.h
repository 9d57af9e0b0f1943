#pragma once

#include "desktop/categories.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tvx {

// The two catalogue files of one user's folder, as the window keeps them.

// The user's projects as stored; when they cannot be read, a fresh table
// holding only `firstCaption` (when not empty), uncategorised.
CatalogueTable LoadProjectCatalogue(const QString& userFolder, const QString& firstCaption,
                                    const QList<int>& categoryNumbers);

// The user's categories; false, with `records` empty, when there is no
// readable catalogue.
bool LoadCategoryCatalogue(const QString& userFolder, CatalogueTable& records);

// Replaces the user's categories catalogue in Install.
bool SaveCategoryCatalogue(const QString& userFolder, const CatalogueTable& categories);

// Brings both catalogues of Install up to date with the listed tables: a
// categories catalogue holding only `uncategorised` when there is none,
// the listed projects added, those without a table dropped, and the side
// files of unknown projects deleted. Returns the projects file when it was
// written (to be queued for the handheld), else nothing.
QString RebuildCatalogues(const QString& userFolder, CatalogueTable& projects,
                          const QStringList& listedCaptions, const QString& uncategorised,
                          const QString& sideFileFolder);

}  // namespace tvx
