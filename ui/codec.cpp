/*
 * Converts engine message text `id` from Windows-1252 for display.
 */
#include "ui/codec.h"

#include "engine/language.h"

namespace tvx::ui {

QString MessageText(int id) {
  return FromWindows1252(GetMessageText(id));
}

}  // namespace tvx::ui
