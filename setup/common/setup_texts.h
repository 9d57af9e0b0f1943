#pragma once
// Numbers of the installer's texts in the installer family's language files. Number 114 is
// deliberately absent: asking for it shows what a missing number gives.
#include <array>

namespace tvx::setup {

inline constexpr std::array kInstallerTextNumbers = {
    14,  32,  34,  41,  103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 115, 116, 117,
    118, 119, 120, 121, 130, 131, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 144, 150,
    184, 185, 186, 187, 188, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212,
    213, 214, 230, 231, 232, 300, 301, 320, 321, 600, 601, 602, 603, 604, 605, 606, 607, 900};

// The last three records: two language codes and a 60-digit ruler.
inline constexpr int kLanguageIdText = 9998;
inline constexpr int kLanguageCodeText = 9999;
inline constexpr int kRulerText = 10000;

}  // namespace tvx::setup
