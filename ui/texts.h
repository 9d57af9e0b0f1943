#pragma once

#include "engine/message_numbers.h"
#include "ui/codec.h"

#include <QString>

namespace tvx {

// Text `id` (one of tvx::message) of the current language file; empty when no
// language is loaded.
inline QString Msg(int id) {
  return ui::MessageText(id);
}

// Product words the window shows verbatim.
inline constexpr char kApplicationTitle[] = "Tarvix CAD for Palm";
inline constexpr char kMainCaption[] = "Tarvix CAD for Palm - Desktop ";
inline constexpr char kProductWord[] = "Tarvix CAD";
inline constexpr char kSettingsKey[] = "Software\\Tarvix\\Tarvix CAD";
inline constexpr char kMakerWebSite[] = "https://www.tarvix.com/";

}  // namespace tvx
