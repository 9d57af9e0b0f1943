// Whole-file writes that never leave a partial file behind.
#pragma once

#include <filesystem>
#include <string_view>

namespace tvx {

// Writes the bytes under a fresh temporary name in the target's folder, then
// renames it over the target. False (and no temporary left) on any failure;
// the target is then untouched.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tvx
