#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace tvx {

// The notice shown before the simulator starts, with the choice of never seeing it again.
// Its controls carry object names for the tests.
class SimulatorNoticeDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SimulatorNoticeDialog(QWidget* parent = nullptr);

  // The user ticked "do not show again".
  bool notAgain() const;

 private:
  QPlainTextEdit* noticeText_;
  QCheckBox* notAgainBox_;
  QPushButton* okButton_;
};

// Shows the notice modally; true when the user asked not to see it again.
bool ShowSimulatorNoticeDialog(QWidget* owner);

}  // namespace tvx
