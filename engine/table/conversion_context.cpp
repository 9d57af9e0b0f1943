/*
 * Clears the CAD, read and write progress counters a gauge polls.
 */
#include "engine/table/conversion_context.h"

namespace tvx {

void ConversionProgress::Reset() {
  Cad.Total = 0;
  Cad.Count = 0;
  Read.Total = 0;
  Read.Count = 0;
  Write.Total = 0;
  // Write tracks an Index, not a Count.
  Write.Index = 0;
}

}  // namespace tvx
