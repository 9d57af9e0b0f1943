// A canvas that records what the drawers ask of it, with the pen and brush
// each call was drawn with. Text is measured at half the cell per character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simulator/drawing/draw_surface.h"

namespace tvx::sim::test {

// One canvas call: its name and integer arguments, plus the pen, brush and font state in force
// when it was made. This lets tests check style without following the setters.
struct RecordedCall {
  std::string Op;
  std::vector<int32_t> Args;
  int32_t PenColour = 0;
  int32_t PenStyle = 0;
  int32_t PenWidth = 0;
  int32_t BrushColour = 0;
  bool BrushSolid = false;
  std::string Text;
  int32_t FontCell = 0;
  int32_t FontColour = 0;
  std::string Face;
};

// The setters only update state, and each drawing call snapshots that state through Add. Width and
// Height report the size given at construction.
class RecordingSurface : public DrawSurface {
 public:
  RecordingSurface(int32_t W = 200, int32_t H = 200) : W_(W), H_(H) {}

  std::vector<RecordedCall> Calls;
  // Value returned by ExternalLeading; it is zero unless a test sets it.
  int32_t Leading = 0;

  int32_t Width() const override { return W_; }
  int32_t Height() const override { return H_; }
  void SetPenColour(int32_t Colour) override { PenColour_ = Colour; }
  void SetPenStyle(int32_t Style) override { PenStyle_ = Style; }
  void SetPenWidth(int32_t Width) override { PenWidth_ = Width; }
  void SetBrush(int32_t Colour, bool Solid) override {
    BrushColour_ = Colour;
    BrushSolid_ = Solid;
  }
  void MoveTo(int32_t X, int32_t Y) override { Add("MoveTo", {X, Y}); }
  void LineTo(int32_t X, int32_t Y) override { Add("LineTo", {X, Y}); }
  void SetPixel(int32_t X, int32_t Y, int32_t Colour) override { Add("SetPixel", {X, Y, Colour}); }
  void Rectangle(int32_t L, int32_t T, int32_t R, int32_t B) override {
    Add("Rectangle", {L, T, R, B});
  }
  void Ellipse(int32_t L, int32_t T, int32_t R, int32_t B) override {
    Add("Ellipse", {L, T, R, B});
  }
  void Arc(int32_t L, int32_t T, int32_t R, int32_t B, int32_t X1, int32_t Y1, int32_t X2,
           int32_t Y2) override {
    Add("Arc", {L, T, R, B, X1, Y1, X2, Y2});
  }
  void SetFont(const std::string& Face, int32_t Cell, uint8_t, int32_t Colour) override {
    Face_ = Face;
    Cell_ = Cell;
    FontColour_ = Colour;
  }
  int32_t TextWidth(const std::string& Text) override {
    // Half the cell per character, so 40 characters at cell 20 measure 400 pixels. Before any
    // SetFont the cell is 0, so every text measures 0.
    return static_cast<int32_t>(Text.size()) * Cell_ / 2;
  }
  int32_t ExternalLeading() override { return Leading; }
  void TextOut(int32_t X, int32_t Y, const std::string& Text, int32_t Escapement,
               bool Opaque) override {
    // The arguments are x, y, escapement, and 1 for opaque or 0 otherwise.
    Add("TextOut", {X, Y, Escapement, Opaque ? 1 : 0}, Text);
  }

  // The calls of one kind.
  std::vector<RecordedCall> Of(const std::string& Op) const {
    // Copies of the matching calls, in recorded order.
    std::vector<RecordedCall> Out;
    for (const RecordedCall& C : Calls)
      if (C.Op == Op)
        Out.push_back(C);
    return Out;
  }

 private:
  // Moves the arguments and text in, then stamps the pen, brush and font state current at the time
  // of the call.
  void Add(const char* Op, std::vector<int32_t> Args, std::string Text = {}) {
    RecordedCall C;
    C.Op = Op;
    C.Args = std::move(Args);
    C.PenColour = PenColour_;
    C.PenStyle = PenStyle_;
    C.PenWidth = PenWidth_;
    C.BrushColour = BrushColour_;
    C.BrushSolid = BrushSolid_;
    C.Text = std::move(Text);
    C.FontCell = Cell_;
    C.FontColour = FontColour_;
    C.Face = Face_;
    Calls.push_back(std::move(C));
  }

  int32_t W_, H_;
  int32_t PenColour_ = 0, PenStyle_ = 0, PenWidth_ = 0, BrushColour_ = 0;
  bool BrushSolid_ = false;
  int32_t Cell_ = 0, FontColour_ = 0;
  std::string Face_;
};

}  // namespace tvx::sim::test
