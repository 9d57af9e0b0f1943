// The DXF reader: fills a drawing model from a text DXF file.
//
// Status of a read: Ok the file was read to its end, Failed a failure
// stopped the reading of the sections, CannotOpen the file cannot be opened or reading failed before
// the sections were reached. Only the entity or table entry in which a
// failure occurs is lost; everything else stays in the model. Memory running
// out stops the reading with status 8; what the pump throws reaches the caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/model/cp1252.h"  // Utf8ToWindows1252 for DXF of release 2007 and later
#include "engine/model/model.h"
#include "engine/model/units.h"

namespace tvx {

// The numbers are those the converter library answers with.
enum class DxfReadStatus : int32_t { Ok = 0, Failed = 8, CannotOpen = 22 };

// Arrow size of dimensions that neither their style nor the file sets.
inline constexpr float DefaultArrowSize = 0.15f;

// Progress of one read, which a gauge may read from another thread: Total
// is the file size / 128, Count the pairs read so far (set to the total at
// the end). The caller resets both.
struct DxfReadProgress {
  std::atomic<int32_t> Total{0};
  std::atomic<int32_t> Count{0};
};

struct DxfReadOptions {
  // When not 0, the length unit index used instead of the header's
  // $MEASUREMENT (the conversion passes 1: lengths read unscaled).
  int32_t LengthUnitOverride = 0;
  // The unit table the read sets entries 17, 41 and 55 of and leaves so (a
  // later DXF write rounds its angles with them); null: a table of the
  // read's own.
  UnitEntries* Units = nullptr;
  DxfReadProgress* Progress = nullptr;  // null: not told
};

// Called while a long read runs so the user interface can process its
// events; throttled to about every 30 ms, so the read's speed never depends
// on it.
using DxfPump = std::function<void()>;

// Reads the file into the model, then normalises it. The model is expected
// empty (Clear).
DxfReadStatus ReadDxfFile(DrawingModel& Model, const std::string& FileName,
                    const DxfReadOptions& Options = {}, const DxfPump& Pump = {});
// The same from bytes already in memory.
DxfReadStatus ReadDxfBytes(DrawingModel& Model, std::string_view Bytes,
                     const DxfReadOptions& Options = {}, const DxfPump& Pump = {});

// Line-type code of a DXF line-type name: 0 continuous, 1 dashed, 2 dotted
// or hidden, 3 dash-dot or centre, 4 dash.
uint8_t LineTypeOfName(std::string_view Name);

// MTEXT inline formatting removed; font, colour and height taken from it.
// False when a code holds a number or colour that does not convert.
bool StripTextCodes(InlineFont& Font, std::string_view Text, long double& Height, int32_t& EntityColour,
                    std::string& Out);

// %% codes and \U+XXXX character codes replaced by Windows-1252 characters
// (characters it cannot hold become "?"; a few symbols become a blank).
std::string ReplaceTextSymbols(std::string_view Text);

// Other end of a rotated dimension's dimension line (rotation in radians).
void DimensionLineEnd(long double P0X, long double P0Y, long double P1X, long double P1Y,
                      long double P2X, long double P2Y, long double Rotation, long double& P3X,
                      long double& P3Y);

}  // namespace tvx
