#pragma once

#include "desktop/file_list.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QTreeWidget;
class QWidget;

namespace tvx {

// The four-column list both pages show: name, date, size, kind.
QTreeWidget* MakeTableListView(QWidget* parent);

// Replaces the list's rows with the table files `keep` lets through; icons
// and kind names are indexed by the row's kind.
void FillTableListView(QTreeWidget* list, const std::vector<FileRow>& rows,
                       const QList<QIcon>& kindIcons, const QStringList& kindNames,
                       const std::function<bool(const QString& caption)>& keep);

// The captions of the list in its order.
QStringList ListCaptions(const QTreeWidget* list);

}  // namespace tvx
