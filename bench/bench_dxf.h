// Writing the benchmarks' own drawings: DXF pairs appended to one text, and
// the measures every benchmark takes the same way.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace tvx::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration D) {
  return std::chrono::duration<double>(D).count();
}

class DxfText {
 public:
  void P(int Code, const std::string& Value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d\n", Code);
    S.append(buf);
    S.append(Value);
    S.push_back('\n');
  }
  void N(int Code, double V) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.15g", V);
    P(Code, buf);
  }
  // An entity's head: its kind, handle, owner and layer.
  void Head(const char* Kind, const char* Layer) {
    P(0, Kind);
    P(5, Hex(++Handle));
    P(330, "1F");
    P(100, "AcDbEntity");
    P(8, Layer);
  }
  static std::string Hex(unsigned long V) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lX", V);
    return buf;
  }
  std::string S;
  unsigned long Handle = 0x100;
};

// Writes Text to Path; false when it cannot.
inline bool WriteText(const std::string& Path, const std::string& Text) {
  std::FILE* f = std::fopen(Path.c_str(), "wb");
  if (f == nullptr)
    return false;
  const bool ok = std::fwrite(Text.data(), 1, Text.size(), f) == Text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace tvx::bench
