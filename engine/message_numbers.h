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

// Texts every window shows: buttons and the version line.
inline constexpr int kYes = 22;
inline constexpr int kNo = 23;
inline constexpr int kCancel = 29;
inline constexpr int kOk = 102;
inline constexpr int kVersion = 151;
inline constexpr int kAllRightsReserved = 200;

// The desktop window's menus, tool bar and lists.
inline constexpr int kFileMenu = 17;  // also the lists' name column
inline constexpr int kInsertFiles = 84;
inline constexpr int kDeleteFiles = 45;
inline constexpr int kExport = 205;  // the menu entry and the settings' export group
inline constexpr int kExit = 125;
inline constexpr int kToolsMenu = 206;
inline constexpr int kOptionsMenu = 103;
inline constexpr int kEditCategoriesItem = 208;
inline constexpr int kSettingsItem = 209;
inline constexpr int kHelpMenu = 7;
inline constexpr int kTutorial = 146;
inline constexpr int kLanguageMenu = 230;
inline constexpr int kHomePage = 66;
inline constexpr int kDateColumn = 213;
inline constexpr int kSizeColumn = 141;
inline constexpr int kTypeColumn = 214;
inline constexpr int kHandheld = 203;
inline constexpr int kFilter = 215;
inline constexpr int kUsers = 148;
inline constexpr int kSendToHandheld = 211;  // the page and the settings' conversion group
inline constexpr int kReceivedFromHandheld = 212;
inline constexpr int kProcessing = 117;

// Categories: the filter box and the category editor.
inline constexpr int kAllCategories = 161;
inline constexpr int kNotCategorized = 216;
inline constexpr int kEditCategories = 218;
inline constexpr int kCategoriesTitle = 220;
inline constexpr int kCategoryColumn = 217;

// The question about a name too long for the sync software, in three parts.
inline constexpr int kNameTooLong = 227;
inline constexpr int kNameRefusedByHotSync = 228;
inline constexpr int kAdjustNameQuestion = 229;

// The settings dialog.
inline constexpr int kSettingsTitle = 223;
inline constexpr int kActiveLayersOnly = 224;
inline constexpr int kExportFolder = 226;

// The notice shown before the simulator starts: three paragraphs of lines.
inline constexpr int kSimulatorNoticePurpose[] = {232, 233, 234, 235};
inline constexpr int kSimulatorNoticeSkins[] = {236, 237, 238};
inline constexpr int kSimulatorNoticeScreenSizes[] = {239, 240};
inline constexpr int kDoNotShowAgain = 241;

// Why a file was left out of a conversion or an export run, and the
// headers of the boxes listing them.
inline constexpr int kCannotOpenFile = 197;
inline constexpr int kCannotSaveFile = 198;
inline constexpr int kDwgSupportMissing = 199;
inline constexpr int kDwgExportUnavailable = 201;
inline constexpr int kFilesNotConverted = 244;
inline constexpr int kFilesNotExported = 245;

}  // namespace tvx::message
