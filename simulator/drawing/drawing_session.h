// What the simulator's screen shows: the drawing model, read with 80-bit
// distances, and the display window that maps it onto the screen area. One
// session per window; nothing of it is shared between windows.
#pragma once

#include "engine/model/model.h"
#include "simulator/drawing/display_window.h"

namespace tvx::sim {

class DrawingSession {
 public:
  DrawingSession();
  DrawingSession(const DrawingSession&) = delete;
  DrawingSession& operator=(const DrawingSession&) = delete;

  DrawingModel& Model() { return model_; }
  const DrawingModel& Model() const { return model_; }
  DisplayWindow& Display() { return display_; }
  const DisplayWindow& Display() const { return display_; }

 private:
  DrawingModel model_;
  DisplayWindow display_;
};

}  // namespace tvx::sim
