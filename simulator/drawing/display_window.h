// The display window: maps a window of world coordinates (y up) onto the
// device pixels of the simulator's screen area (y down) and keeps its zoom
// and pan state. The mapping is isotropic; the window's height follows from
// the device's.
#pragma once

#include <cstdint>

namespace tvx::sim {

class DrawSurface;

// Interaction modes, set by the window from its zoom menu.
enum : uint8_t {
  ModeNone = 0,
  ModePan = 1,
  ModeZoomWindow = 2,
  ModeZoomIn = 3,
  ModeZoomOut = 4,
  ModeZoomDrag = 5,
  ModeChartFit = 6,
};

inline constexpr int32_t WindowSet = 0;
inline constexpr int32_t WindowRefused = 50;

class DisplayWindow {
 public:
  int32_t DeviceLeft = 0;
  int32_t DeviceTop = 0;
  float ZoomStepX = 9;
  float ZoomStepY = 8;
  uint8_t Mode = ModeNone;
  DrawSurface* Canvas = nullptr;  // not owned
  int32_t BackgroundColour = 0;

  DisplayWindow();

  int32_t DeviceWidth() const { return DeviceWidth_; }
  int32_t DeviceHeight() const { return DeviceHeight_; }
  // A size below one pixel keeps the last one: a zero-wide device has no scale.
  void SetDeviceWidth(int32_t Width);
  void SetDeviceHeight(int32_t Height);
  float Xmin() const { return Xmin_; }
  float Ymin() const { return Ymin_; }
  float Xmax() const { return Xmax_; }
  float Ymax() const { return Ymax_; }
  float ScaleX() const { return ScaleX_; }
  float ScaleY() const { return ScaleY_; }

  // Pixels, saturated to the 32-bit range far outside the screen.
  int32_t WorldToScreenX(float X) const;
  int32_t WorldToScreenY(float Y) const;
  float ScreenToWorldX(int32_t Px) const;
  float ScreenToWorldY(int32_t Py) const;
  int32_t LengthToScreenX(float L) const;
  int32_t LengthToScreenY(float L) const;
  float PixelsToWorldX(int32_t N) const;
  float PixelsToWorldY(int32_t N) const;

  // The same mapping, rounded to whole pixels but not limited to 32 bits:
  // the drawers clip in these before any value becomes a 32-bit pixel.
  long double MapX(long double X) const;
  long double MapY(long double Y) const;
  long double MapLengthX(long double L) const;
  long double MapLengthY(long double L) const;

  void UpdateScale();
  // WindowSet, or WindowRefused (nothing changed) for a window 0.01 or less
  // wide or high, or one that is not finite.
  int32_t SetWindow(float Xmin, float Ymin, float Xmax, float Ymax);
  // Note the order: both x edges first. Refused silently as SetWindow.
  void SetWindowIfValid(uint8_t Mode, float Xmin, float Xmax, float Ymin, float Ymax);
  void SetZoomStep(float Xmin, float Ymin, float Xmax, float Ymax);
  void PanByLine(uint8_t Mode, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void ZoomInAt(int32_t X, int32_t Y);
  void ZoomOutAt(int32_t X, int32_t Y);
  void ZoomByDrag(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  // Fits the world box into a W x H device area; the whole box stays in view.
  void FitExtents(uint16_t W, uint16_t H, float Xmin, float Ymin, float Xmax, float Ymax);

  void DrawWorldLine(float X1, float Y1, float X2, float Y2) const;
  void DrawPixelLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) const;

 private:
  void FitWindowToDevice(float OldWidth, float OldHeight);

  int32_t DeviceWidth_ = 200;
  int32_t DeviceHeight_ = 200;
  float Xmin_ = 10, Ymin_ = 20, Xmax_ = 100, Ymax_ = 100;
  float ScaleX_ = 200.0f / 90.0f;
  float ScaleY_ = 200.0f / 90.0f;
};

}  // namespace tvx::sim
