#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tvx {

// Product title and the program's version.
class TFor_sobre_Programa : public QDialog {
  Q_OBJECT
 public:
  TFor_sobre_Programa(QWidget* owner, const QString& programPath, const QString& subtitle);

  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* subtitleLabel;
  QLabel* noticeLabel;  // text 200
  QPlainTextEdit* versionText;
  QLabel* webLink;
  QPushButton* okButton;

 public slots:
  void StaticText1Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

void SobreoPrograma1Click(QWidget* owner, const QString& programPath);

}  // namespace tvx
