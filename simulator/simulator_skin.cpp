// The simulator window's side of the skins: which control each skin.ini section places, and
// how a skin's pictures and places reach the window.
#include "platform/places.h"
#include "simulator/sim_widgets.h"
#include "simulator/simulator_window.h"

#include <QDir>
#include <QLabel>

namespace tvx::sim {

QString SkinFolderOf(const QString& programFolder) {
  const QString found = Places::findCaseInsensitive(programFolder, QStringLiteral("SkinPalm"));
  return found.isEmpty() ? QDir(programFolder).filePath(QStringLiteral("SkinPalm")) : found;
}

QWidget* SimulatorWindow::skinControl(SkinPart part) const {
  switch (part) {
    case SkinPart::Screen:
      return screen_;
    case SkinPart::Home:
      return homeButton_;
    case SkinPart::CutOptions:
      return cutButton_;
    case SkinPart::CADRect:
      return toolBarFrame_;
    case SkinPart::CADButton:
      return cadButton_;
    case SkinPart::PalmButton:
      return buttonStrip_;
    case SkinPart::CADExt:
      return toolBarFiller_;
    case SkinPart::CADSel:
      return modeIcon_;
    case SkinPart::CADTools:
      return toolBar_;
    case SkinPart::PalmMenu:
      return menuButton_;
    case SkinPart::PalmClock:
      return clock_;
  }
  return screen_;
}

QRect SimulatorWindow::partBounds(SkinPart part) const {
  return skinControl(part)->geometry();
}

void SimulatorWindow::showSkin(const QImage& picture, const QImage& strip, const SkinLayout& layout,
                               bool smallMenus) {
  hideCadMenus();
  zoomBand_->hide();
  handheldPicture_->setGeometry(QRect(QPoint(0, 0), picture.size()));
  handheldPicture_->setImage(picture);
  if (strip.isNull())
    buttonStrip_->clearPicture();
  else
    buttonStrip_->setImage(strip);
  // The skin's picture shows its own buttons.
  homeButton_->clearPicture();
  cutButton_->clearPicture();
  for (int i = 0; i < kSkinPartCount; ++i)
    skinControl(static_cast<SkinPart>(i))->setGeometry(layout.rects[i]);
  applyLayout(smallMenus);
}

void SimulatorWindow::buildSkins() {
  skins_->ReadSkinFlag();
  // No skin applied keeps the window's own layout, usable as it is.
  skins_->BuildSkinMenu(skinMenu_);
}

}  // namespace tvx::sim
