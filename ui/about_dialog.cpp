#include "ui/about_dialog.h"

#include "platform/shell.h"
#include "ui/file_version.h"
#include "ui/icons.h"
#include "ui/screen.h"
#include "ui/texts.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

TFor_sobre_Programa::TFor_sobre_Programa(QWidget* owner, const QString& programPath,
                                         const QString& subtitle)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("For_sobre_Programa"));
  setFixedSize(304, 343);
  setWindowTitle(Msg(message::kAboutSystem));

  ProgramIcon = new QLabel(this);
  ProgramIcon->setPixmap(ProductPicture(64));
  ProgramIcon->setCursor(Qt::PointingHandCursor);
  ProgramIcon->installEventFilter(this);

  ProductName = new QLabel(QString::fromLatin1(kApplicationTitle), this);
  QFont big = ProductName->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.4);
  ProductName->setFont(big);
  ProductName->setMinimumHeight(ProductName->sizeHint().height());

  subtitleLabel = new QLabel(subtitle, this);
  noticeLabel = new QLabel(Msg(message::kAllRightsReserved), this);
  QFont small = noticeLabel->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  noticeLabel->setFont(small);
  noticeLabel->setWordWrap(true);

  versionText = new QPlainTextEdit(this);
  versionText->setReadOnly(true);
  versionText->setPlainText(Msg(message::kVersion) + u' ' + FileVersionText(programPath));

  webLink = new QLabel(QString::fromLatin1(kMakerWebSite), this);
  webLink->setCursor(Qt::PointingHandCursor);
  webLink->installEventFilter(this);
  QPalette link = webLink->palette();
  link.setColor(QPalette::WindowText, link.color(QPalette::Link));
  webLink->setPalette(link);

  okButton = new QPushButton(Msg(message::kOk).isEmpty() ? QStringLiteral("OK") : Msg(message::kOk), this);
  okButton->setDefault(true);
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ProgramIcon, 0, Qt::AlignHCenter);
  layout->addWidget(ProductName, 0, Qt::AlignHCenter);
  layout->addWidget(subtitleLabel, 0, Qt::AlignHCenter);
  layout->addWidget(noticeLabel);
  layout->addWidget(versionText, 1);
  layout->addWidget(webLink, 0, Qt::AlignHCenter);
  layout->addWidget(okButton, 0, Qt::AlignHCenter);
}

bool TFor_sobre_Programa::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == webLink || watched == ProgramIcon) &&
      event->type() == QEvent::MouseButtonRelease) {
    StaticText1Click();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFor_sobre_Programa::StaticText1Click() {
  Shell::openUrl(QUrl(QString::fromLatin1(kMakerWebSite)));
}

void SobreoPrograma1Click(QWidget* owner, const QString& programPath) {
  TFor_sobre_Programa box(owner, programPath, QStringLiteral("Desktop"));
  CentreOnScreen(box);
  box.exec();
}

}  // namespace tvx
