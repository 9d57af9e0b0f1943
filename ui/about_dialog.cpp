/*
 * Builds a fixed-size about box in one vertical layout: product picture, title, subtitle, notice,
 * read-only version text, a link label and an OK button. The picture and the link label both open
 * the maker's web site through the dialog's event filter when a mouse button is released. OK
 * accepts the dialog. ShowAboutBox centres the box and runs it modally.
 */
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

AboutDialog::AboutDialog(QWidget* owner, const QString& programPath, const QString& subtitle)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("aboutDialog"));
  setFixedSize(304, 343);
  setWindowTitle(Msg(message::kAboutSystem));

  programIcon_ = new QLabel(this);
  programIcon_->setPixmap(ProductPicture(64));
  programIcon_->setCursor(Qt::PointingHandCursor);
  programIcon_->installEventFilter(this);

  productName_ = new QLabel(QString::fromLatin1(kApplicationTitle), this);
  QFont big = productName_->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.4);
  productName_->setFont(big);
  // The minimum height is pinned to the larger font's size hint, so the fixed-size layout cannot
  // squeeze the title.
  productName_->setMinimumHeight(productName_->sizeHint().height());

  subtitleLabel_ = new QLabel(subtitle, this);
  noticeLabel_ = new QLabel(Msg(message::kAllRightsReserved), this);
  QFont small = noticeLabel_->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  noticeLabel_->setFont(small);
  noticeLabel_->setWordWrap(true);

  versionText_ = new QPlainTextEdit(this);
  versionText_->setReadOnly(true);
  versionText_->setPlainText(Msg(message::kVersion) + u' ' + FileVersionText(programPath));

  webLink_ = new QLabel(QString::fromLatin1(kMakerWebSite), this);
  webLink_->setCursor(Qt::PointingHandCursor);
  webLink_->installEventFilter(this);
  QPalette link = webLink_->palette();
  // The plain label takes the palette's link colour, so it looks like a link.
  link.setColor(QPalette::WindowText, link.color(QPalette::Link));
  webLink_->setPalette(link);

  // Falls back to "OK" when the message text is empty.
  okButton_ =
      new QPushButton(Msg(message::kOk).isEmpty() ? QStringLiteral("OK") : Msg(message::kOk), this);
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(programIcon_, 0, Qt::AlignHCenter);
  layout->addWidget(productName_, 0, Qt::AlignHCenter);
  layout->addWidget(subtitleLabel_, 0, Qt::AlignHCenter);
  layout->addWidget(noticeLabel_);
  layout->addWidget(versionText_, 1);
  layout->addWidget(webLink_, 0, Qt::AlignHCenter);
  layout->addWidget(okButton_, 0, Qt::AlignHCenter);
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  // A release on either label opens the site and is consumed. Every other event goes on to
  // QDialog.
  if ((watched == webLink_ || watched == programIcon_) &&
      event->type() == QEvent::MouseButtonRelease) {
    openWebSite();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void AboutDialog::openWebSite() {
  Shell::openUrl(QUrl(QString::fromLatin1(kMakerWebSite)));
}

void ShowAboutBox(QWidget* owner, const QString& programPath) {
  // The box lives on the stack, and exec blocks until it is closed.
  AboutDialog box(owner, programPath, QStringLiteral("Desktop"));
  CentreOnScreen(box);
  box.exec();
}

}  // namespace tvx
