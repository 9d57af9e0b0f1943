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
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;

namespace tvx::ui {
class TLanguage;
}

namespace tvx::sim {

class RequestInbox;
class TGraphbasic;
class TPaintBox;
class TPicture;
class TShape;

// The skins' folder of a program folder: "SkinPalm" in any letter case.
QString SkinFolderOf(const QString& programFolder);

// A hot spot's rectangle in window coordinates, edges included.
struct TARegion {
  int Left = 0;
  int Top = 0;
  int Right = -1;
  int Bottom = -1;
};

class TForSimulator : public QWidget, public SkinHost {
  Q_OBJECT
 public:
  struct Options {
    QString programFolder;  // shipped files: Language, SkinPalm
    QStringList arguments;  // without the program's name
    SettingsStore store;    // where the desktop keeps its settings
    ClockSource clock = SystemTime;
    bool listen = true;  // answer the desktop's requests
  };

  explicit TForSimulator(Options options, QWidget* parent = nullptr);
  ~TForSimulator() override;

  // Controls, named as on the form.
  TPicture* Image1 = nullptr;             // the handheld picture
  TPicture* imaTrab = nullptr;            // the screen area, showing the drawing canvas
  TPaintBox* PaintBox1 = nullptr;         // over imaTrab: mouse and pan line
  TShape* sha_zoom = nullptr;             // rubber band of the zoom window
  TPicture* imaCADbutton = nullptr;       // the three tool bar cells
  TShape* ShapeCAD = nullptr;             // frame of the tool bar
  TPicture* imaCADSel = nullptr;          // icon of the mode
  TPicture* ImaComplementoCAD = nullptr;  // white strip right of the tool bar
  TPicture* imaPalmbarra = nullptr;       // the button strip
  TPicture* imacasa = nullptr;            // home button
  TPicture* imaskin = nullptr;            // cut options button
  TPicture* imaCADTambotao = nullptr;     // CAD button (hidden)
  TPicture* imamenu = nullptr;            // menu button (hidden)
  QLabel* Labelrelogio = nullptr;         // the clock
  QLabel* Label3 = nullptr;               // font of the optimizing notice
  QListWidget* MenuEntidades = nullptr;
  QListWidget* Menutools = nullptr;
  QListWidget* menuZoom = nullptr;
  QListWidget* ListBox2 = nullptr;  // small templates: entities, tools, zoom
  QListWidget* ListBox3 = nullptr;
  QListWidget* ListBox4 = nullptr;
  QListWidget* ListBox5 = nullptr;  // large templates
  QListWidget* ListBox6 = nullptr;
  QListWidget* ListBox7 = nullptr;
  QTimer* Timer1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QMenu* Skin1 = nullptr;
  QPushButton* Button1 = nullptr;  // skin authoring, beyond every picture

  // Program state.
  QString SimUser;
  QString SimUserFolder;
  QString SimfileFolder;
  QList<TARegion> HotSpots;
  // True: the window keeps its frame; false: it is cut to the skin's outline.
  bool SkinFlag() const { return skins_->SkinFlag(); }
  Skins& SkinState() { return *skins_; }
  // The control a skin.ini section places.
  QWidget* SkinControl(SkinPart part) const;

  // SkinHost
  QWidget& SkinWindow() override { return *this; }
  QRect PartBounds(SkinPart part) const override;
  void ShowSkin(const QImage& picture, const QImage& strip, const SkinLayout& layout,
                bool smallMenus) override;

  TGraphbasic& Display();
  // The drawing canvas: as large as the screen; the screen area shows its top-left part.
  const QImage& CanvasImage() const { return canvasImage_; }
  // The table the last OpenDrawing loaded (empty before the first).
  const QString& LoadedFile() const { return loadedFile_; }
  bool OptimizingNoticeShown() const { return optimizingShown_; }
  // What the last drawing asked for came to, and the text the screen shows for it (empty
  // while a drawing is shown).
  LoadOutcome LastOutcome() const { return outcome_; }
  QString ScreenText() const;
  // The part of the screen area that the tool bar and the clock leave free, in the screen
  // area's pixels: the drawing is fitted into it.
  TPixelArea FreeScreenArea() const;
  // Whether a drawing is loading or requests are being taken; safe from any thread.
  bool Busy() const { return busy_; }
  RequestInbox* Inbox() const { return inbox_; }
  bool Listening() const;

  void FormActivate();
  void OpenDrawing(int page, const QString& name);
  // Fits what the drawing draws into the free part of the screen; false when nothing of it
  // would be drawn.
  bool ZoomExtents(int width, int height);
  void ClearAndRedraw();
  void ShowOptimizingNotice();
  void TranslateMenus();
  // Each CAD menu at least its template's size and as large as its rows in the font in use,
  // kept inside the window.
  void SizeCadMenus();
  void BuildHotSpots();
  int HotSpotAt(QPoint formPoint) const;
  void HotSpotAction(int index);
  void DrawCadToolbar(int cell);
  void ToggleCadMenu(int index);
  void menuZoomClick();
  void HideCadMenus();
  void imaTrabMouseDown(int x, int y);
  void imaTrabMouseMove(int x, int y);
  void imaTrabMouseUp(int x, int y);
  void Timer1Timer();
  void SobreSistemaClick();
  // One request's text: checked, then its drawing opened. The reply was given already.
  void WMCopyData(const QString& text);
  // Takes the waiting requests one after another.
  void ProcessRequests();

  // After the controls were placed (own layout or a skin's): the drawing area follows the
  // screen area, the menus their templates, the window its contents; then hot spots and a
  // fresh drawing. `smallMenus` picks the small templates and cells.
  void ApplyLayout(bool smallMenus);
  // The own layout: a 160 x 160 screen with the tool bar under it.
  void OwnLayout();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void BuildSkins();
  void AddAboutMenuItems();
  void ShowCadToolbar(bool visible);
  void SetMode(int mode);
  int ModeIconIndex() const;
  void FitWindowToContents();
  bool BandAllowed() const;
  void BeginCanvas();
  void EndCanvas();
  void FormClose();
  // The outcome on the screen (from the next redraw on) and on standard error.
  void ShowLoadOutcome(const QString& path, LoadOutcome outcome);
  void PlaceCadMenus();

  Options options_;
  QString programFolder_;
  std::unique_ptr<ui::TLanguage> language_;
  std::unique_ptr<Skins> skins_;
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
