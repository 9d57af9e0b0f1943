#pragma once

#include "desktop/categories.h"

#include <QDialog>

class QPushButton;
class QTableWidget;
class QToolButton;

namespace tvx {

// The categories editor: one row per category (its number, its name and,
// hidden, the number it had when the editor opened). Row 0 is the header,
// so the grid's row count counts it.
class TforCategorias : public QDialog {
  Q_OBJECT
 public:
  explicit TforCategorias(QWidget* parent = nullptr);

  int RowCount() const;
  void SetRowCount(int count);
  QString Cell(int column, int row) const;
  void SetCell(int column, int row, const QString& text);
  int CurrentRow() const;
  void SetCurrentRow(int row);

  void ToolButton1Click();  // add a row
  void ToolButton2Click();  // delete the current row

  // Rows 1 and up as the editor leaves them.
  QList<CategoryGridRow> GridRows() const;

  QTableWidget* grid;
  QToolButton* addButton;
  QToolButton* deleteButton;
  QPushButton* okButton;
  QPushButton* cancelButton;
};

}  // namespace tvx
