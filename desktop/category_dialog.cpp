/*
 * Shows the category editor as a three-column table and lets callers address it in 1-based rows.
 * Row 0 stands for the header, so rowCount is one more than the table's rows and row r is table
 * row r - 1. Column 0 holds a shown row number, column 1 the editable name, and hidden column 2
 * the number the category had before editing. gridRows reads the name and old number back out.
 * addRow and deleteCurrentRow, wired to the + and - buttons, work through the same cell accessors.
 */
#include "desktop/category_dialog.h"

#include "ui/texts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

CategoryDialog::CategoryDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("categoryDialog"));
  setWindowTitle(Msg(message::kCategoriesTitle));
  grid_ = new QTableWidget(this);
  grid_->setColumnCount(3);
  grid_->setColumnWidth(0, 55);
  grid_->setColumnWidth(1, 264);
  // The hidden column keeps the old number out of sight while gridRows can still read it.
  grid_->setColumnHidden(2, true);
  grid_->setHorizontalHeaderLabels({QString(), Msg(message::kCategoryColumn), QString()});
  grid_->verticalHeader()->hide();
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setMinimumSize(340, 220);

  addButton_ = new QToolButton(this);
  addButton_->setText(QStringLiteral("+"));
  deleteButton_ = new QToolButton(this);
  deleteButton_->setText(QStringLiteral("-"));
  addButton_->setObjectName(QStringLiteral("addButton"));
  deleteButton_->setObjectName(QStringLiteral("deleteButton"));
  connect(addButton_, &QToolButton::clicked, this, &CategoryDialog::addRow);
  connect(deleteButton_, &QToolButton::clicked, this, &CategoryDialog::deleteCurrentRow);

  okButton_ = new QPushButton(Msg(message::kOk), this);
  okButton_->setObjectName(QStringLiteral("okButton"));
  okButton_->setDefault(true);
  cancelButton_ = new QPushButton(Msg(message::kCancel), this);
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

  auto* tools = new QHBoxLayout;
  tools->addWidget(addButton_);
  tools->addWidget(deleteButton_);
  tools->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttons);
  // A count of 2 gives one blank table row to start with.
  setRowCount(2);
}

int CategoryDialog::rowCount() const {
  return grid_->rowCount() + 1;
}

void CategoryDialog::setRowCount(int count) {
  const int before = grid_->rowCount();
  // A count of 0 or 1 leaves the table empty. Only rows beyond the previous count get new items,
  // so existing text is kept.
  grid_->setRowCount(std::max(0, count - 1));
  for (int r = before; r < grid_->rowCount(); ++r) {
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem;
      // Only the name column stays editable.
      if (c != 1)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      grid_->setItem(r, c, item);
    }
  }
}

QString CategoryDialog::cell(int column, int row) const {
  // Row 0, negative rows and rows without an item read as empty text, and setCell ignores them.
  const QTableWidgetItem* item = row >= 1 ? grid_->item(row - 1, column) : nullptr;
  return item ? item->text() : QString();
}

void CategoryDialog::setCell(int column, int row, const QString& text) {
  if (QTableWidgetItem* item = row >= 1 ? grid_->item(row - 1, column) : nullptr)
    item->setText(text);
}

int CategoryDialog::currentRow() const {
  // With nothing selected the table reports -1, which becomes 0 here and is refused by
  // deleteCurrentRow.
  return grid_->currentRow() + 1;
}

void CategoryDialog::setCurrentRow(int row) {
  grid_->setCurrentCell(row - 1, 1);
}

void CategoryDialog::addRow() {
  setRowCount(rowCount() + 1);
  const int last = rowCount() - 1;
  // When the new row is the second data row, both rows are numbered 1 and 2; otherwise only the
  // new row takes its own position. Its hidden old number "0" marks it as new for
  // ApplyCategoryGrid.
  if (rowCount() == 3) {
    setCell(0, 1, QStringLiteral("1"));
    setCell(0, 2, QStringLiteral("2"));
  } else {
    setCell(0, last, QString::number(last));
  }
  setCell(2, last, QStringLiteral("0"));
}

void CategoryDialog::deleteCurrentRow() {
  const int current = currentRow();
  if (current < 1 || current >= rowCount())
    return;
  // All three columns of each row below the deleted one are copied up one row before the last row
  // is dropped.
  for (int r = current; r + 1 < rowCount(); ++r) {
    for (int c = 0; c < 3; ++c)
      setCell(c, r, cell(c, r + 1));
  }
  setRowCount(rowCount() - 1);
  for (int r = 1; r < rowCount(); ++r)
    setCell(0, r, QString::number(r - 1));
}

QList<CategoryGridRow> CategoryDialog::gridRows() const {
  QList<CategoryGridRow> rows;
  for (int r = 1; r < rowCount(); ++r)
    rows.append({cell(1, r), cell(2, r)});
  return rows;
}

}  // namespace tvx
