#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace tvx {

// The notice shown before the simulator starts, with the choice of never seeing it again.
class TforavisoSim : public QDialog {
  Q_OBJECT
 public:
  explicit TforavisoSim(QWidget* parent = nullptr);

  QPlainTextEdit* Memo1;
  QCheckBox* CheckBox1;
  QPushButton* OKBtn;
};

// Shows the notice modally; true when the user asked not to see it again.
bool ShowSimulatorNoticeDialog(QWidget* owner);

}  // namespace tvx
