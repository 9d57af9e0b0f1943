#pragma once
// The simulator's one window: the handheld with the drawing on its screen, the CAD tool bar
// and its menus, the clock, and the buttons of the handheld as hot spots. Without a skin it
// has a layout of its own; a skin moves and sizes the controls through SkinHost.
#include "platform/canvas.h"
#include "platform/settings_store.h"
#include "simulator/drawing/screen_fit.h"
#include "simulator/load_report.h"
#include "simulator/sim_clock.h"
#include "simulator/skins.h"
#include "ui/simulator_request.h"

#include <QImage>
#include <QLine>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;

namespace tvx::ui {
class LanguageUi;
}

namespace tvx::sim {

class DrawingSession;
class RequestInbox;
class DisplayWindow;
class MouseLayer;
class PictureBox;
class OutlineBox;

// The skins' folder of a program folder: "SkinPalm" in any letter case.
QString SkinFolderOf(const QString& programFolder);

// A hot spot's rectangle in window coordinates, edges included.
struct HotSpot {
  int Left = 0;
  int Top = 0;
  int Right = -1;
  int Bottom = -1;
};

// The first spot holding `point`; -1 when none does.
int HotSpotIndexAt(const QList<HotSpot>& spots, QPoint point);

// The three menus of the CAD tool bar, left to right.
enum class CadMenu { Entities, Tools, Zoom };

class SimulatorWindow : public QWidget, public SkinHost {
  Q_OBJECT
 public:
  struct Options {
    QString programFolder;  // shipped files: Language, SkinPalm
    QStringList arguments;  // without the program's name
    SettingsStore store;    // where the desktop keeps its settings
    ClockSource clock = SystemTime;
    bool listen = true;  // answer the desktop's requests
  };

  explicit SimulatorWindow(Options options, QWidget* parent = nullptr);
  ~SimulatorWindow() override;

  // The user's drawings: the HotSync user and the folder of the tables.
  const QString& user() const { return user_; }
  const QString& userFolder() const { return userFolder_; }
  // True: the window keeps its frame; false: it is cut to the skin's outline.
  bool skinFlag() const { return skins_->SkinFlag(); }
  Skins& skins() { return *skins_; }

  // What a user sees of the window beyond its named controls: the pan line and the zoom band
  // while they show, the CAD menus' templates, the tool bar's and the mode icon's pictures,
  // the clock and the hot spots.
  std::optional<QLine> panLine() const;
  std::optional<QRect> zoomBand() const;
  QSize cadMenuTemplateSize(CadMenu menu, bool smallMenus) const;
  const QImage& toolBarPicture() const;
  const QImage& modeIconPicture() const;
  QString clockText() const;
  int clockInterval() const;
  const QList<HotSpot>& hotSpots() const { return hotSpots_; }

  DisplayWindow& display();
  // What the screen shows: the drawing model and the display window.
  const DrawingSession& session() const { return *drawing_; }
  // The drawing canvas: as large as the screen; the screen area shows its top-left part.
  const QImage& canvasImage() const { return canvasImage_; }
  // The table the last openDrawing loaded (empty before the first).
  const QString& loadedFile() const { return loadedFile_; }
  bool optimizingNoticeShown() const { return optimizingShown_; }
  // What the last drawing asked for came to, and the text the screen shows for it (empty
  // while a drawing is shown).
  LoadOutcome lastOutcome() const { return outcome_; }
  QString screenText() const;
  // The part of the screen area that the tool bar and the clock leave free, in the screen
  // area's pixels: the drawing is fitted into it.
  PixelArea freeScreenArea() const;
  // Whether a drawing is loading or requests are being taken; safe from any thread.
  bool isBusy() const { return busy_; }
  RequestInbox* inbox() const { return inbox_; }
  bool isListening() const;

  // On the first activation only: the drawing the command line names, or why it is not shown.
  void openDrawingOfArguments();
  void openDrawing(int page, const QString& name);
  // Fits what the drawing draws into the free part of the screen; false when nothing of it
  // would be drawn.
  bool zoomExtents(int width, int height);
  void redraw();
  void showOptimizingNotice();
  void translateTexts();
  // Each CAD menu at least its template's size and as large as its rows in the font in use,
  // kept inside the window.
  void sizeCadMenus();
  void buildHotSpots();
  void pressHotSpot(int index);
  void drawToolBar(int cell);
  void toggleCadMenu(int index);
  // A row of a CAD menu was clicked: the zoom menu's row sets the mode or zooms to extents.
  void applyZoomMenuChoice();
  void hideCadMenus();
  // The mouse on the screen area, in its pixels: the pan line, the zoom band or a zoom step,
  // as the mode says.
  void pressScreen(int x, int y);
  void dragOnScreen(int x, int y);
  void releaseScreen(int x, int y);
  // Shows the time; the next update comes at the next full minute.
  void updateClock();
  void showAbout();
  // One request's text: checked, then its drawing opened. The reply was given already.
  void takeRequest(const QString& text);
  // Takes the waiting requests one after another.
  void processRequests();

  // After the controls were placed (own layout or a skin's): the drawing area follows the
  // screen area, the menus their templates, the window its contents; then hot spots and a
  // fresh drawing. `smallMenus` picks the small templates and cells.
  void applyLayout(bool smallMenus);
  // The own layout: a 160 x 160 screen with the tool bar under it.
  void applyOwnLayout();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // SkinHost: the skins reach the window through it.
  QWidget& skinWindow() override { return *this; }
  QRect partBounds(SkinPart part) const override;
  void showSkin(const QImage& picture, const QImage& strip, const SkinLayout& layout,
                bool smallMenus) override;
  // The control a skin.ini section places.
  QWidget* skinControl(SkinPart part) const;

  void buildControls();
  void buildMenus();
  void buildSkins();
  void addAboutMenuItems();
  void showToolBar(bool visible);
  void setMode(int mode);
  int modeIconIndex() const;
  void fitWindowToContents();
  bool zoomBandAllowed() const;
  void beginCanvas();
  void endCanvas();
  void shutDown();
  // The outcome on the screen (from the next redraw on) and on standard error.
  void showLoadOutcome(const QString& path, LoadOutcome outcome);
  void placeCadMenus();

  // Controls.
  PictureBox* handheldPicture_ = nullptr;  // the handheld picture
  PictureBox* screen_ = nullptr;           // the screen area, showing the drawing canvas
  MouseLayer* mouseLayer_ = nullptr;       // over screen_: mouse and pan line
  OutlineBox* zoomBand_ = nullptr;         // rubber band of the zoom window
  PictureBox* toolBar_ = nullptr;          // the three tool bar cells
  OutlineBox* toolBarFrame_ = nullptr;     // frame of the tool bar
  PictureBox* modeIcon_ = nullptr;         // icon of the mode
  PictureBox* toolBarFiller_ = nullptr;    // white strip right of the tool bar
  PictureBox* buttonStrip_ = nullptr;      // the button strip
  PictureBox* homeButton_ = nullptr;       // home button
  PictureBox* cutButton_ = nullptr;        // cut options button
  PictureBox* cadButton_ = nullptr;        // CAD button (hidden)
  PictureBox* menuButton_ = nullptr;       // menu button (hidden)
  QLabel* clock_ = nullptr;
  QLabel* noticeLabel_ = nullptr;  // font of the optimizing notice
  QListWidget* entityMenu_ = nullptr;
  QListWidget* toolMenu_ = nullptr;
  QListWidget* zoomMenu_ = nullptr;
  // Templates of the menus, entities, tools and zoom: small and large.
  std::array<QListWidget*, 3> smallTemplates_{};
  std::array<QListWidget*, 3> largeTemplates_{};
  QTimer* clockTimer_ = nullptr;
  QMenu* popupMenu_ = nullptr;
  QMenu* skinMenu_ = nullptr;
  QPushButton* skinAuthoringButton_ = nullptr;  // skin authoring, beyond every picture

  QString user_;
  QString userFolder_;
  QList<HotSpot> hotSpots_;

  Options options_;
  QString programFolder_;
  std::unique_ptr<ui::LanguageUi> language_;
  std::unique_ptr<Skins> skins_;
  std::unique_ptr<DrawingSession> drawing_;
  RequestInbox* inbox_ = nullptr;
  QImage canvasImage_;
  Canvas canvas_;
  bool smallCells_ = true;
  bool activatedOnce_ = false;
  bool requestSeen_ = false;
  std::atomic<bool> busy_ = false;
  bool closeWaiting_ = false;
  bool closed_ = false;
  bool optimizingShown_ = false;
  QString loadedFile_;
  LoadOutcome outcome_ = LoadOutcome::Shown;
  QString screenDetail_;
  // Mouse on the screen area.
  bool panLine_ = false;
  QPoint press_;
  QPoint anchor_;
  // Dragging the window by its picture.
  bool dragging_ = false;
  QPoint dragStart_;
};

}  // namespace tvx::sim
