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

QWidget* TForSimulator::SkinControl(SkinPart part) const {
  switch (part) {
    case SkinPart::Screen:
      return imaTrab;
    case SkinPart::Home:
      return imacasa;
    case SkinPart::CutOptions:
      return imaskin;
    case SkinPart::CADRect:
      return ShapeCAD;
    case SkinPart::CADButton:
      return imaCADTambotao;
    case SkinPart::PalmButton:
      return imaPalmbarra;
    case SkinPart::CADExt:
      return ImaComplementoCAD;
    case SkinPart::CADSel:
      return imaCADSel;
    case SkinPart::CADTools:
      return imaCADbutton;
    case SkinPart::PalmMenu:
      return imamenu;
    case SkinPart::PalmClock:
      return Labelrelogio;
  }
  return imaTrab;
}

QRect TForSimulator::PartBounds(SkinPart part) const {
  return SkinControl(part)->geometry();
}

void TForSimulator::ShowSkin(const QImage& picture, const QImage& strip, const SkinLayout& layout,
                             bool smallMenus) {
  HideCadMenus();
  sha_zoom->hide();
  Image1->setGeometry(QRect(QPoint(0, 0), picture.size()));
  Image1->SetImage(picture);
  if (strip.isNull())
    imaPalmbarra->ClearPicture();
  else
    imaPalmbarra->SetImage(strip);
  // The skin's picture shows its own buttons.
  imacasa->ClearPicture();
  imaskin->ClearPicture();
  for (int i = 0; i < kSkinPartCount; ++i)
    SkinControl(static_cast<SkinPart>(i))->setGeometry(layout.rects[i]);
  ApplyLayout(smallMenus);
}

void TForSimulator::BuildSkins() {
  skins_->ReadSkinFlag();
  // No skin applied keeps the window's own layout, usable as it is.
  skins_->BuildSkinMenu(Skin1);
}

}  // namespace tvx::sim
