#pragma once
// What the marker plugins share: as such a library is mapped it adds the loading program's path
// to "loaded" beside itself, so a test sees which program took it, whatever Qt makes of it next.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace {

__attribute__((constructor)) void WriteLoadedMarker() {
  Dl_info self{};
  if (::dladdr(reinterpret_cast<void*>(&WriteLoadedMarker), &self) == 0 || !self.dli_fname)
    return;
  std::string marker = self.dli_fname;
  marker.resize(marker.rfind('/') + 1);
  marker += "loaded";
  char program[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", program, sizeof program - 1);
  const std::string line = std::string(program, n > 0 ? static_cast<size_t>(n) : 0) + "\n";
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace
