#pragma once
// Numbers of the texts in the language files (.lce), one name each, for
// every program: a program asks the language service for a text by one of
// these names, never by a bare number. A number has one name only; a text
// used in several places shares it. Grouped by where the text is seen.

namespace tvx::message {

// Window titles and the about box.
inline constexpr int kSimulatorTitle = 207;  // "Simulator..."
inline constexpr int kAboutSystem = 139;

// Notices on the simulator's screen.
inline constexpr int kOptimizing = 105;
inline constexpr int kFileNotFound = 196;
inline constexpr int kNotADrawing = 246;
inline constexpr int kFolderNotFound = 247;
inline constexpr int kNothingToDraw = 248;
inline constexpr int kSkinNotWritten = 249;

// Texts the drawing conversion asks for.
inline constexpr int kNotes = 11;             // name of the table's notes layer
inline constexpr int kTableTooLarge = 19;     // the drawing has too many rows for a table
inline constexpr int kEntitiesLeftOut = 243;  // shown with the number left out

// Rows of the simulator's zoom menu.
inline constexpr int kPan = 108;
inline constexpr int kZoomIn = 157;
inline constexpr int kZoomOut = 156;
inline constexpr int kZoomInOut = 158;
inline constexpr int kZoomWindow = 159;
inline constexpr int kZoomExtents = 8;

// Rows of the simulator's tools menu.
inline constexpr int kSelect = 126;
inline constexpr int kSelectAll = 127;
inline constexpr int kUnselectAll = 48;
inline constexpr int kMove = 92;
inline constexpr int kErase = 12;
inline constexpr int kEditEntities = 53;
inline constexpr int kCorner = 62;
inline constexpr int kRotate = 64;
inline constexpr int kLinearDimension = 44;
inline constexpr int kAlignedDimension = 43;
inline constexpr int kShowDimensions = 172;

// Rows of the simulator's entities menu.
inline constexpr int kLine = 89;
inline constexpr int kPolyline = 113;
inline constexpr int kRectangle = 124;
inline constexpr int kCircle = 35;
inline constexpr int kArcCentreStartEnd = 14;
inline constexpr int kArcThreePoints = 13;
inline constexpr int kEllipse = 55;
inline constexpr int kEllipseArc = 15;
inline constexpr int kPoint = 114;
inline constexpr int kText = 192;
inline constexpr int kBlock = 24;
inline constexpr int kPerpendicularLine = 171;

}  // namespace tvx::message
