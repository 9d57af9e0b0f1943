#pragma once
// The one place where the engine's Windows-1252 text meets the window's Unicode text.
#include "platform/text_codec.h"

#include <QString>

namespace tvx::ui {

using tvx::FromWindows1252;
using tvx::ToWindows1252;

// Text `id` of the current language, for display.
QString MessageText(int id);

}  // namespace tvx::ui
