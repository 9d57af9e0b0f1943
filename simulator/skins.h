#pragma once
// Skins: the handheld pictures the simulator window wears. A skin is a folder below the
// program's SkinPalm folder with the picture (skin.JPG), the button strip (PalmButton.JPG),
// an optional outline mask (skinS.bmp) and the layout (skin.ini). The window gives this unit
// its controls through SkinHost; the unit reads, checks and applies skins, builds the skin
// menu, remembers the choice and writes the current layout back as a skin.
#include "platform/settings_store.h"
#include "simulator/skin_layout.h"

#include <QImage>
#include <QPointer>
#include <QPolygon>
#include <QRegion>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

namespace tvx {

// Screen areas lower than the large menus get the small menus and icons.
inline constexpr int kLargeMenuHeight = 233;
// A screen area smaller than this is no place to draw: such a skin is not applied.
inline constexpr int kMinScreenSide = 16;
// Pictures larger than this are refused before they are read.
inline constexpr int kMaxPictureSide = 4096;

// What the window does for a skin.
class SkinHost {
 public:
  virtual ~SkinHost() = default;
  // The window that takes the picture's size and is cut to the skin's outline.
  virtual QWidget& skinWindow() = 0;
  // Where a part's control is now: a section missing from a skin.ini keeps it there.
  virtual QRect partBounds(SkinPart part) const = 0;
  // Shows the pictures (the strip may be null), places every control of the layout, sizes the
  // mode icon and the menus (`smallMenus`), gives the window the picture's size and fits the
  // drawing to the new screen area.
  virtual void showSkin(const QImage& picture, const QImage& strip, const SkinLayout& layout,
                        bool smallMenus) = 0;
};

enum class SkinStatus {
  Ok,
  NoFolder,        // no such skin folder, or a name that is no folder name
  NoLayout,        // skin.ini missing, unreadable or too large
  NoPicture,       // skin.JPG missing, unreadable or too large
  ScreenTooSmall,  // the screen area, cut to the picture, is under 16 x 16 pixels
  NotApplied,      // authoring with no skin applied
  WriteFailed,     // authoring could not write the skin; its old files stay
};

class Skins {
 public:
  Skins(SkinHost& host, QString skinFolder, SettingsStore store = SettingsStore());

  const QString& SkinFolder() const { return skinFolder_; }
  // The applied skin's name; empty while none is applied.
  const QString& CurrentSkinName() const { return currentSkinName_; }
  bool SkinFlag() const { return skinFlag_; }
  bool SkinHasMask() const { return skinHasMask_; }
  const QImage& Picture() const { return picture_; }

  // SKIN\SKIN, default true: the window keeps its frame. Written back at close.
  void ReadSkinFlag();
  void WriteSkinFlag();
  // The cut-options button: flips the flag and reshapes the window.
  void ToggleSkinFlag();

  // skin\filename, the remembered skin.
  QString RememberedSkinName(const QString& fallback) const;
  void SaveSkinName(const QString& name);

  // Reads and applies a skin; anything wrong with it leaves the window as it was.
  SkinStatus ApplySkin(const QString& name);

  // Fills `host` with one radio item per skin folder ("Treo" and "TX hor" when there are
  // none) and applies the remembered skin, else the second item's, else the first's. False
  // when none could be applied: the window then keeps its own layout.
  bool BuildSkinMenu(QMenu* host);
  // A menu choice: applies and remembers the item's skin when it has a skin.ini.
  void ApplyChosenSkin(QAction* item);

  // Cuts the window to the skin's mask or rounded outline, or uncuts it, as the flag says.
  void ApplyWindowShape();
  // The window's outline for a skin without a mask: a rectangle with rounded corners.
  static QRegion RoundedWindowRegion(const QSize& picture);
  // That outline's 43 points, for pictures of at least 126 x 126 pixels.
  static QPolygon RoundedWindowPolygon(const QSize& picture);

  // Skin authoring: writes the pictures and the controls' places into the applied skin's
  // folder, each file through a temporary name; the skin's Mask is kept.
  SkinStatus WriteSkin();
  // The authoring button: WriteSkin, with a message when it fails.
  void WriteSkinOrWarn();

 private:
  void CheckItem(const QString& name);

  SkinHost& host_;
  QString skinFolder_;
  SettingsStore store_;
  QString currentSkinName_;
  bool skinFlag_ = true;
  bool skinHasMask_ = false;
  bool layoutMask_ = false;  // Skin\Mask as the applied skin.ini says
  QImage picture_;
  QImage strip_;
  QRegion maskRegion_;
  QPointer<QActionGroup> group_;
};

}  // namespace tvx
