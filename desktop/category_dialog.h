#pragma once

#include "desktop/categories.h"

#include <QDialog>

class QPushButton;
class QTableWidget;
class QToolButton;

namespace tvx {

// The categories editor: one row per category (its number, its name and,
// hidden, the number it had when the editor opened). Row 0 is the header,
// so the grid's row count counts it. Its buttons carry object names for the tests.
class CategoryDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CategoryDialog(QWidget* parent = nullptr);

  int rowCount() const;
  void setRowCount(int count);
  QString cell(int column, int row) const;
  void setCell(int column, int row, const QString& text);
  int currentRow() const;
  void setCurrentRow(int row);

  // Rows 1 and up as the editor leaves them.
  QList<CategoryGridRow> gridRows() const;

 public slots:
  void addRow();
  void deleteCurrentRow();

 private:
  QTableWidget* grid_;
  QToolButton* addButton_;
  QToolButton* deleteButton_;
  QPushButton* okButton_;
  QPushButton* cancelButton_;
};

}  // namespace tvx
