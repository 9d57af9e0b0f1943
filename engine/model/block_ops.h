// Whole-block operations of the drawing model (merge, delete, move, rotate,
// scale, owner rewrite) and its entity and row counts. They are members of
// DrawingModel; this header is the place to include when only they are needed.
#pragma once

#include "engine/model/model.h"
