#pragma once

#include <QString>

#include <string_view>

namespace tvx {

// Windows-1252 bytes of the language files as display text.
QString FromWindows1252(std::string_view bytes);

// Text `id` of the current language file; empty when no language is loaded.
QString Msg(int id);

// Product words the window shows verbatim.
inline constexpr char kApplicationTitle[] = "Tarvix CAD for Palm";
inline constexpr char kMainCaption[] = "Tarvix CAD for Palm - Desktop ";
inline constexpr char kProductWord[] = "Tarvix CAD";
inline constexpr char kSettingsKey[] = "Software\\Tarvix\\Tarvix CAD";
inline constexpr char kMakerWebSite[] = "https://www.tarvix.com/";

}  // namespace tvx
