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
  Gride = new QTableWidget(this);
  Gride->setColumnCount(3);
  Gride->setColumnWidth(0, 55);
  Gride->setColumnWidth(1, 264);
  Gride->setColumnHidden(2, true);
  Gride->verticalHeader()->hide();
  Gride->setSelectionMode(QAbstractItemView::SingleSelection);
  Gride->setMinimumSize(340, 220);

  ToolButton1 = new QToolButton(this);
  ToolButton1->setText(QStringLiteral("+"));
  ToolButton2 = new QToolButton(this);
  ToolButton2->setText(QStringLiteral("-"));
  connect(ToolButton1, &QToolButton::clicked, this, &TforCategorias::ToolButton1Click);
  connect(ToolButton2, &QToolButton::clicked, this, &TforCategorias::ToolButton2Click);

  OKBtn = new QPushButton(this);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(this);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* tools = new QHBoxLayout;
  tools->addWidget(ToolButton1);
  tools->addWidget(ToolButton2);
  tools->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  layout->addWidget(Gride, 1);
  layout->addLayout(buttons);
  SetRowCount(2);
}

int TforCategorias::RowCount() const {
  return Gride->rowCount() + 1;
}

void TforCategorias::SetRowCount(int count) {
  const int before = Gride->rowCount();
  Gride->setRowCount(std::max(0, count - 1));
  for (int r = before; r < Gride->rowCount(); ++r) {
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem;
      if (c != 1)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      Gride->setItem(r, c, item);
    }
  }
}

QString TforCategorias::Cell(int column, int row) const {
  const QTableWidgetItem* item = row >= 1 ? Gride->item(row - 1, column) : nullptr;
  return item ? item->text() : QString();
}

void TforCategorias::SetCell(int column, int row, const QString& text) {
  if (QTableWidgetItem* item = row >= 1 ? Gride->item(row - 1, column) : nullptr)
    item->setText(text);
}

int TforCategorias::CurrentRow() const {
  return Gride->currentRow() + 1;
}

void TforCategorias::SetCurrentRow(int row) {
  Gride->setCurrentCell(row - 1, 1);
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
