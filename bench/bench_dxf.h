// Writing the benchmarks' own drawings: DXF pairs appended to one text, and
// the measures every benchmark takes the same way.
#pragma once

#include <chrono>
#include <cstdio>
#include <initializer_list>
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
  // A point: its X under Code, Y under Code + 10, Z under Code + 20.
  void XYZ(int Code, double X, double Y, double Z = 0) {
    N(Code, X);
    N(Code + 10, Y);
    N(Code + 20, Z);
  }
  // A one-column MTEXT with its top-left corner at X, Y.
  void MText(const char* Layer, double X, double Y, double Height, const std::string& Text) {
    Head("MTEXT", Layer);
    P(100, "AcDbMText");
    XYZ(10, X, Y);
    N(40, Height);
    P(71, "1");
    P(1, Text);
    N(11, 1);
    N(21, 0);
  }
  // The header (release 2000, metric) and the tables: the layers, each with
  // the colour Colour(index) gives, and the STANDARD text style.
  template <typename ColourOf>
  void HeaderAndTables(std::initializer_list<const char*> Layers, ColourOf Colour) {
    P(0, "SECTION");
    P(2, "HEADER");
    P(9, "$ACADVER");
    P(1, "AC1015");
    P(9, "$MEASUREMENT");
    P(70, "1");
    P(0, "ENDSEC");
    P(0, "SECTION");
    P(2, "TABLES");
    P(0, "TABLE");
    P(2, "LAYER");
    P(70, std::to_string(Layers.size()));
    int index = 0;
    for (const char* l : Layers) {
      P(0, "LAYER");
      P(2, l);
      P(70, "0");
      P(62, std::to_string(Colour(index++)));
      P(6, "CONTINUOUS");
    }
    P(0, "ENDTAB");
    P(0, "TABLE");
    P(2, "STYLE");
    P(0, "STYLE");
    P(2, "STANDARD");
    P(5, "11");
    P(40, "0");
    P(3, "txt.shx");
    P(0, "ENDTAB");
    P(0, "ENDSEC");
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
