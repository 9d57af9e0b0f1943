/*
 * Centres a widget on its screen's available area; a widget without a screen stays put.
 */
#include "ui/screen.h"

#include <QScreen>
#include <QWidget>

namespace tvx {

void CentreOnScreen(QWidget& w) {
  if (QScreen* screen = w.screen())
    w.move(screen->availableGeometry().center() - w.rect().center());
}

}  // namespace tvx
