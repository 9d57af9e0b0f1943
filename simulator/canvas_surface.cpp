/*
 * Converts the drawers' Windows-1252 text to the canvas's Unicode, keeping the last conversion so
 * that a text measured and then drawn is converted once.
 */
#include "simulator/canvas_surface.h"

#include "platform/text_codec.h"

namespace tvx::sim {

const QString& CanvasSurface::Unicode(const std::string& Text) {
  // A non-empty text whose cached result is empty is converted again rather than reused.
  if (Text != LastText_ || (LastUnicode_.isEmpty() && !Text.empty())) {
    LastText_ = Text;
    LastUnicode_ = FromWindows1252(Text);
  }
  return LastUnicode_;
}

void CanvasSurface::SetFont(const std::string& Face, int32_t CellHeight, uint8_t Style,
                            int32_t Colour) {
  C_.setFont(FromWindows1252(Face), CellHeight, Style, Colour);
}

int32_t CanvasSurface::TextWidth(const std::string& Text) {
  return C_.textWidth(Unicode(Text));
}

void CanvasSurface::TextOut(int32_t X, int32_t Y, const std::string& Text, int32_t Escapement,
                            bool Opaque) {
  C_.textOut(X, Y, Unicode(Text), Escapement, Opaque);
}

}  // namespace tvx::sim
