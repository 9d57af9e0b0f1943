#include "desktop/category_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

TforCategorias::TforCategorias(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("forCategorias"));
  grid = new QTableWidget(this);
  grid->setColumnCount(3);
  grid->setColumnWidth(0, 55);
  grid->setColumnWidth(1, 264);
  grid->setColumnHidden(2, true);
  grid->verticalHeader()->hide();
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setMinimumSize(340, 220);

  addButton = new QToolButton(this);
  addButton->setText(QStringLiteral("+"));
  deleteButton = new QToolButton(this);
  deleteButton->setText(QStringLiteral("-"));
  connect(addButton, &QToolButton::clicked, this, &TforCategorias::ToolButton1Click);
  connect(deleteButton, &QToolButton::clicked, this, &TforCategorias::ToolButton2Click);

  okButton = new QPushButton(this);
  okButton->setDefault(true);
  cancelButton = new QPushButton(this);
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* tools = new QHBoxLayout;
  tools->addWidget(addButton);
  tools->addWidget(deleteButton);
  tools->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  layout->addWidget(grid, 1);
  layout->addLayout(buttons);
  SetRowCount(2);
}

int TforCategorias::RowCount() const {
  return grid->rowCount() + 1;
}

void TforCategorias::SetRowCount(int count) {
  const int before = grid->rowCount();
  grid->setRowCount(std::max(0, count - 1));
  for (int r = before; r < grid->rowCount(); ++r) {
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem;
      if (c != 1)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      grid->setItem(r, c, item);
    }
  }
}

QString TforCategorias::Cell(int column, int row) const {
  const QTableWidgetItem* item = row >= 1 ? grid->item(row - 1, column) : nullptr;
  return item ? item->text() : QString();
}

void TforCategorias::SetCell(int column, int row, const QString& text) {
  if (QTableWidgetItem* item = row >= 1 ? grid->item(row - 1, column) : nullptr)
    item->setText(text);
}

int TforCategorias::CurrentRow() const {
  return grid->currentRow() + 1;
}

void TforCategorias::SetCurrentRow(int row) {
  grid->setCurrentCell(row - 1, 1);
}

void TforCategorias::ToolButton1Click() {
  SetRowCount(RowCount() + 1);
  const int last = RowCount() - 1;
  if (RowCount() == 3) {
    SetCell(0, 1, QStringLiteral("1"));
    SetCell(0, 2, QStringLiteral("2"));
  } else {
    SetCell(0, last, QString::number(last));
  }
  SetCell(2, last, QStringLiteral("0"));
}

void TforCategorias::ToolButton2Click() {
  const int current = CurrentRow();
  if (current < 1 || current >= RowCount())
    return;
  for (int r = current; r + 1 < RowCount(); ++r) {
    for (int c = 0; c < 3; ++c)
      SetCell(c, r, Cell(c, r + 1));
  }
  SetRowCount(RowCount() - 1);
  for (int r = 1; r < RowCount(); ++r)
    SetCell(0, r, QString::number(r - 1));
}

QList<CategoryGridRow> TforCategorias::GridRows() const {
  QList<CategoryGridRow> rows;
  for (int r = 1; r < RowCount(); ++r)
    rows.append({Cell(1, r), Cell(2, r)});
  return rows;
}

}  // namespace tvx
