// Whole-file writes that never leave a partial file behind.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace tvx {

// A file written under a fresh temporary name in the target's folder, through
// a buffer, and renamed over the target by Commit. Until then (and when
// anything fails) the target is untouched; an uncommitted file's temporary is
// removed, also when the writer is destroyed by an exception.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // False when no temporary file could be created.
  bool Open(const std::filesystem::path& target);
  void Write(std::string_view bytes);
  // True when every byte was written and the file renamed into place.
  bool Commit();
  // Removes the temporary; the target stays as it was.
  void Abandon();

 private:
  void Flush();

  std::filesystem::path Target_;
  std::filesystem::path Temp_;
  std::FILE* File_ = nullptr;
  std::string Buffer_;
  bool Ok_ = false;
};

// Writes the bytes under a fresh temporary name in the target's folder, then
// renames it over the target. False (and no temporary left) on any failure;
// the target is then untouched.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tvx
