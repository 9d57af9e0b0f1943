#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tvx {

// Product title and the program's version.
class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  AboutDialog(QWidget* owner, const QString& programPath, const QString& subtitle);

 public slots:
  void openWebSite();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* programIcon_;
  QLabel* productName_;
  QLabel* subtitleLabel_;
  QLabel* noticeLabel_;
  QPlainTextEdit* versionText_;
  QLabel* webLink_;
  QPushButton* okButton_;
};

// The desktop program's about box, modal over `owner`.
void ShowAboutBox(QWidget* owner, const QString& programPath);

}  // namespace tvx
