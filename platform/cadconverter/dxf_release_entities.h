// Entities that an older release does not have, rewritten in the kinds it
// does: a light polyline as POLYLINE, VERTEX and SEQEND; multi-line text as
// one TEXT per line; an ellipse as a polyline through points on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dxf_release_form.h"
#include "dxf_release_pairs.h"

namespace tvx::cadconverter {

// Each appends the replacement records to `out`; false when the entity's
// values are not numbers where numbers belong (nothing is appended then).
// `handles` gives the new records their handles in the forms that have them.
bool LwPolylineAsPolyline(const DxfRecord& entity, const DxfReleaseForm& form,
                          HandleSource& handles, std::vector<DxfRecord>& out);
bool MTextAsTexts(const DxfRecord& entity, const DxfReleaseForm& form, std::vector<DxfRecord>& out);
bool EllipseAsPolyline(const DxfRecord& entity, const DxfReleaseForm& form, HandleSource& handles,
                       std::vector<DxfRecord>& out);

// The lines of a multi-line text value with its formatting codes removed.
std::vector<std::string> PlainMTextLines(std::string_view text);

// Segments of the polyline that stands for an ellipse turning `span` radians.
int EllipseSegments(double span);

}  // namespace tvx::cadconverter
