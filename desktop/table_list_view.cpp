/*
 * Creates and fills the four-column table file list. MakeTableListView sets up a flat, read-only
 * tree with multi-row selection, a custom context menu and starting widths; FillTableListView
 * rebuilds its rows from FileRow data; ListCaptions reads the name column back in display order.
 */
#include "desktop/table_list_view.h"

#include "engine/table/table_names.h"

#include <QLocale>
#include <QTreeWidget>

namespace tvx {

namespace {
// Starting widths in pixels for name, date, size and kind; the loop reads exactly these four.
const int kColumnWidths[4] = {250, 120, 90, 180};
}

QTreeWidget* MakeTableListView(QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setColumnCount(4);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setIconSize(QSize(16, 16));
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  for (int c = 0; c < 4; ++c)
    list->setColumnWidth(c, kColumnWidths[c]);
  return list;
}

void FillTableListView(QTreeWidget* list, const std::vector<FileRow>& rows,
                       const QList<QIcon>& kindIcons, const QStringList& kindNames,
                       const std::function<bool(const QString& caption)>& keep) {
  list->clear();
  list->viewport()->update();
  const QLocale locale;
  for (const FileRow& row : rows) {
    // A null `keep` lets every row through.
    if (keep && !keep(row.caption))
      continue;
    auto* item = new QTreeWidgetItem(list);
    // value() gives an empty icon or text for a kind outside the lists instead of failing.
    item->setIcon(0, kindIcons.value(row.kind));
    item->setText(0, row.caption);
    // Date in the default locale's short format; size right-aligned below.
    item->setText(1, locale.toString(row.modified, QLocale::ShortFormat));
    item->setText(2, QString::fromStdString(SizeText(row.size)));
    item->setText(3, kindNames.value(row.kind));
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  }
}

QStringList ListCaptions(const QTreeWidget* list) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    out << list->topLevelItem(i)->text(0);
  return out;
}

}  // namespace tvx
