#include "simulator/drawing/drawing_session.h"

namespace tvx::sim {

DrawingSession::DrawingSession() {
  // The handheld decodes in 80 bits; the simulator draws what it would.
  model_.Precision = GeometryPrecision::Extended;
}

}  // namespace tvx::sim
