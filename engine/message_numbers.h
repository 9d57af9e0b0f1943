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
// The setup programs (installer, updater, uninstaller) read their own family of language files,
// numbered apart from the programs' files: the same number names another text there.
namespace installer {

// The record numbered 0: the language's own name.
inline constexpr int kLanguageName = 0;

// The installer's pages. A paragraph is several numbered lines joined by blanks.
inline constexpr int kInstallTitle = 34;  // "Installation of the @"
inline constexpr int kWelcomeTitle = 200;
inline constexpr int kWelcomeLine1 = 103;
inline constexpr int kWelcomeLine2 = 104;
inline constexpr int kWelcomeLine3 = 105;
inline constexpr int kWelcomeLine4 = 106;
inline constexpr int kWelcomeLine5 = 107;
inline constexpr int kLanguageChoiceLine1 = 108;
inline constexpr int kLanguageChoiceLine2 = 109;
inline constexpr int kHandheldNoteLine1 = 134;
inline constexpr int kHandheldNoteLine2 = 135;
inline constexpr int kHandheldNoteLine3 = 136;
inline constexpr int kHandheldNoteLine4 = 137;
inline constexpr int kHandheldNoteLine5 = 138;
inline constexpr int kFolderTitle = 139;
inline constexpr int kFolderTextLine1 = 110;
inline constexpr int kFolderTextLine2 = 111;
inline constexpr int kFolderTextLine3 = 112;
inline constexpr int kFolderLabel = 206;
inline constexpr int kBrowse = 207;
inline constexpr int kSpaceRequired = 204;
inline constexpr int kSpaceAvailable = 205;
inline constexpr int kShortcutsTitle = 141;
inline constexpr int kShortcutsTextLine1 = 120;
inline constexpr int kShortcutsTextLine2 = 121;
inline constexpr int kShortcutsLabel = 211;
inline constexpr int kDesktop = 212;
inline constexpr int kStartMenu = 213;
inline constexpr int kProgramGroup = 214;
inline constexpr int kGroupTitle = 140;
inline constexpr int kGroupTextLine1 = 113;
inline constexpr int kGroupTextLine2 = 115;
inline constexpr int kGroupTextLine3 = 116;
inline constexpr int kGroupTextLine4 = 117;
inline constexpr int kNewGroup = 208;
inline constexpr int kExistingGroup = 209;
inline constexpr int kUsersTitle = 142;
inline constexpr int kUsersTextLine1 = 118;
inline constexpr int kUsersTextLine2 = 119;
inline constexpr int kUsersLabel = 210;
inline constexpr int kSummaryTitle = 144;
inline constexpr int kSummaryTextLine1 = 130;
inline constexpr int kSummaryTextLine2 = 131;
inline constexpr int kSummaryTextLine3 = 133;
inline constexpr int kInstallSucceeded = 230;
inline constexpr int kHandheldStepsLine1 = 184;
inline constexpr int kHandheldStepsLine2 = 185;
inline constexpr int kHandheldStepsLine3 = 186;
inline constexpr int kHandheldStepsLine4 = 187;
inline constexpr int kHandheldStepsLine5 = 188;
inline constexpr int kInstallFailed = 32;

// The installer's buttons.
inline constexpr int kNext = 201;
inline constexpr int kBack = 202;
inline constexpr int kCancel = 203;
inline constexpr int kInstall = 14;
inline constexpr int kDone = 231;

// The installer's notices and questions.
inline constexpr int kError = 150;
inline constexpr int kInvalidFolder = 41;
inline constexpr int kRestartNeeded = 232;
inline constexpr int kCancelInstallQuestion = 900;
inline constexpr int kProductRunningLine1 = 320;  // "The @ is running."
inline constexpr int kProductRunningLine2 = 321;
inline constexpr int kStartupErrorBefore = 300;  // the start-up's message goes between the two
inline constexpr int kStartupErrorAfter = 301;

// The install run's steps, in order: the summary page shows each as it begins.
inline constexpr int kExtractingFiles = 600;
inline constexpr int kRegisteringLibraries = 601;
inline constexpr int kInstallingServices = 602;
inline constexpr int kInstallingHandheldFiles = 603;
inline constexpr int kCreatingShortcuts = 604;
inline constexpr int kCreatingSettings = 605;
inline constexpr int kConcluded = 606;
inline constexpr int kRemovingTempFiles = 607;

// The updater's window.
inline constexpr int kUpdatesMenu = 4;
inline constexpr int kOptionsMenu = 177;
inline constexpr int kClose = 178;
inline constexpr int kWait = 146;
inline constexpr int kVerify = 147;
inline constexpr int kUpdate = 148;
inline constexpr int kProductColumn = 152;
inline constexpr int kAvailableVersionColumn = 154;
inline constexpr int kCurrentVersionColumn = 155;
inline constexpr int kSizeColumn = 179;
inline constexpr int kUpdaterCaption = 158;  // "Tarvix updating"

// The updater's run: the states of the check and of each product, and their notices.
inline constexpr int kVerifying = 151;
inline constexpr int kVerificationDone = 159;
inline constexpr int kVerificationFailed = 175;
inline constexpr int kNoProductInstalled = 157;
inline constexpr int kNoUpdateAvailable = 161;
inline constexpr int kNoUpdateChosen = 173;
inline constexpr int kWithoutUpdate = 156;
inline constexpr int kDownloading = 165;       // "Downloading updating of @"
inline constexpr int kProductRunsLine1 = 166;  // "The system @ is being executed,"
inline constexpr int kProductRunsLine2 = 167;
inline constexpr int kUpdateDone = 160;
inline constexpr int kDownloadFailed = 174;
inline constexpr int kCannotConnect = 163;
inline constexpr int kUpdateIncompleteLine1 = 181;
inline constexpr int kUpdateIncompleteLine2 = 182;
inline constexpr int kUpdateIncompleteLine3 = 183;

// A product's download result, one text each.
inline constexpr int kUpdated = 168;
inline constexpr int kPackageNotFound = 169;
inline constexpr int kCannotUpdate = 180;

// Why an update failed, for the faults that have their own text.
inline constexpr int kNotAnUpdateAnswer = 191;
inline constexpr int kNoConnection = 192;
inline constexpr int kTimedOut = 193;
inline constexpr int kHttpStatus = 194;  // "The server answered with the status @."
inline constexpr int kWrongSize = 195;
inline constexpr int kDigestMismatch = 196;
inline constexpr int kPackageDamaged = 197;
inline constexpr int kFolderBusy = 198;
inline constexpr int kUpdateUnfinished = 199;

// The uninstaller's window and notices.
inline constexpr int kUninstallTitle = 85;
inline constexpr int kUninstallCheck = 80;
inline constexpr int kUninstallQuestion = 81;  // "Are you sure that you want to remove @ ..."
inline constexpr int kRemoveUserData = 86;
inline constexpr int kRemove = 82;
inline constexpr int kUninstallCancel = 21;
inline constexpr int kUninstallFinish = 23;
inline constexpr int kUninstallSucceeded = 83;
inline constexpr int kUninstallFailed = 84;
inline constexpr int kUninstallLogDamaged = 2;

// The last three records of every file: two language codes and a 60-digit ruler.
inline constexpr int kLanguageId = 9998;
inline constexpr int kLanguageCode = 9999;
inline constexpr int kRuler = 10000;

}  // namespace installer

}  // namespace tvx::message
