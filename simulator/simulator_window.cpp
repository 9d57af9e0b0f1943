/*
 * Builds and drives the simulator window: a handheld picture with a screen area, a three-cell CAD
 * tool bar with pop-up menus, a clock, and hot spots that act as the handheld's buttons. The
 * constructor builds the controls, applies the window's own layout and then the skins. Layout
 * changes end in applyLayout, which resizes the drawing surface, sizes and places the menus, fits
 * the window, zooms, redraws and rebuilds the hot spots. A drawing opens from the arguments on
 * first activation or from requests in the inbox; while openDrawing runs, busy_ holds back further
 * requests and a close until processRequests.
 */
#include "simulator/simulator_window.h"

#include "engine/message_numbers.h"
#include "platform/handheld_sync.h"
#include "simulator/cad_pictures.h"
#include "simulator/drawing/display_window.h"
#include "simulator/drawing/drawing_session.h"
#include "simulator/drawing/traversal.h"
#include "simulator/request_inbox.h"
#include "simulator/screen_message.h"
#include "simulator/screen_redraw.h"
#include "simulator/sim_request.h"
#include "simulator/sim_widgets.h"
#include "simulator/user_drawing.h"
#include "ui/about_dialog.h"
#include "ui/control_names.h"
#include "ui/language_ui.h"
#include "ui/screen.h"
#include "ui/texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <QStyle>

#include <array>
#include <cmath>
#include <cstdio>

namespace tvx::sim {
namespace {

const QColor kMenuBlue(0, 102, 204);
const QColor kClockColour(247, 255, 255);

// Design sizes of the menu templates.
struct Template {
  int width, height;
};
// Entity, tool and zoom menu, in that order. Each is a minimum size, since sizeCadMenus only grows
// a menu beyond it.
constexpr Template kSmallTemplates[3] = {{105, 132}, {97, 133}, {81, 66}};
constexpr Template kLargeTemplates[3] = {{193, 233}, {153, 233}, {129, 121}};

// Rows of the CAD menus and the texts that name them.
constexpr int kZoomRows[] = {message::kPan,       message::kZoomIn,     message::kZoomOut,
                             message::kZoomInOut, message::kZoomWindow, message::kZoomExtents};
// -1: the separator row, which has no text of its own.
constexpr int kSeparatorRow = -1;
// An id's position is its row in the menu, and translateTexts retranslates by the same positions.
constexpr int kToolRows[] = {message::kSelect,
                             message::kSelectAll,
                             message::kUnselectAll,
                             message::kMove,
                             message::kErase,
                             message::kEditEntities,
                             message::kCorner,
                             message::kRotate,
                             message::kLinearDimension,
                             message::kAlignedDimension,
                             kSeparatorRow,
                             message::kShowDimensions};
constexpr int kEntityRows[] = {message::kLine,
                               message::kPolyline,
                               message::kRectangle,
                               message::kCircle,
                               message::kArcCentreStartEnd,
                               message::kArcThreePoints,
                               message::kEllipse,
                               message::kEllipseArc,
                               message::kPoint,
                               message::kText,
                               message::kBlock,
                               message::kPerpendicularLine};
// The separator row's text, which translateTexts leaves as it is.
const char kToolSeparator[] = "----------------------------";

// The own layout, in window coordinates.
constexpr QRect kOwnBody(0, 0, 200, 292);
// In this layout the clock lies above the screen and the tool bar starts 3 pixels below it, so
// freeScreenArea leaves the whole screen free.
constexpr QRect kOwnClock(146, 4, 44, 46);
constexpr QRect kOwnScreen(20, 52, 160, 160);
constexpr QRect kOwnTools(20, 214, 58, 16);
// Home and cut sit on the strip. The CAD and menu buttons are hidden, but their rectangles still
// shape the hot spots.
constexpr QRect kOwnStrip(20, 238, 160, 48);
constexpr QRect kOwnHome(26, 242, 40, 40);
constexpr QRect kOwnCut(134, 242, 40, 40);
constexpr QRect kOwnCadButton(20, 242, 28, 40);
constexpr QRect kOwnMenuButton(80, 242, 40, 40);

// The own layout's body picture: a rounded dark panel with a light rim.
QImage BodyPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(64, 64, 72));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(110, 110, 120), 3));
  p.setBrush(QColor(48, 48, 56));
  p.drawRoundedRect(QRectF(3, 3, size.width() - 6, size.height() - 6), 18, 18);
  return image;
}

QImage StripPicture(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(48, 48, 56));
  return image;
}

// With home set, a roof over a small box; otherwise a rounded outline.
QImage ButtonPicture(QSize size, bool home) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(170, 170, 180), 2));
  p.setBrush(QColor(80, 80, 92));
  p.drawEllipse(QRectF(2, 2, size.width() - 4, size.height() - 4));
  const QPointF c(size.width() / 2.0, size.height() / 2.0);
  p.setPen(QPen(Qt::white, 2));
  if (home) {
    p.drawLine(c + QPointF(-8, 0), c + QPointF(0, -8));
    p.drawLine(c + QPointF(0, -8), c + QPointF(8, 0));
    p.drawRect(QRectF(c + QPointF(-6, 0), QSizeF(12, 8)));
  } else {
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(c + QPointF(-7, -9), QSizeF(14, 18)), 3, 3);
  }
  return image;
}

// One past the right edge (x + width), unlike QRect::right(); Bottom is the same for y.
int Right(const QWidget* w) {
  return w->x() + w->width();
}
int Bottom(const QWidget* w) {
  return w->y() + w->height();
}

// The CAD menus' look: no frame, scroll bars or focus, and white text. The disabled colours equal
// the enabled ones, so the entity and tool menus, which are disabled, look like the zoom menu.
QListWidget* MakeList(QWidget* parent, QColor background) {
  auto* list = new QListWidget(parent);
  list->setFrameShape(QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setFocusPolicy(Qt::NoFocus);
  QPalette pal = list->palette();
  pal.setColor(QPalette::Base, background);
  pal.setColor(QPalette::Text, Qt::white);
  pal.setColor(QPalette::Disabled, QPalette::Text, Qt::white);
  pal.setColor(QPalette::Disabled, QPalette::Base, background);
  list->setPalette(pal);
  list->hide();
  return list;
}

// Hidden lists that carry only a font and a design size; applyLayout and sizeCadMenus copy these
// onto the real menus.
QListWidget* MakeTemplate(QWidget* parent, const QString& face, int pixels, Template size) {
  QListWidget* list = MakeList(parent, Qt::white);
  QFont font(face);
  font.setPixelSize(pixels);
  list->setFont(font);
  list->resize(size.width, size.height);
  return list;
}

}  // namespace

SimulatorWindow::SimulatorWindow(Options options, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      options_(std::move(options)),
      programFolder_(options_.programFolder),
      drawing_(std::make_unique<DrawingSession>()) {
  setObjectName(QStringLiteral("simulatorWindow"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Skins is given the window itself; its menu and flag are used only later, in buildSkins.
  skins_ = std::make_unique<Skins>(*this, SkinFolderOf(programFolder_), options_.store);

  buildControls();

  // The drawing surface is as large as the screen, so a skin only moves the control.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen a 1024×768 surface is used; either way the surface is at least the
  // own layout's 160×160 screen.
  const QSize full = screen ? screen->size() : QSize(1024, 768);
  canvasImage_ =
      QImage(full.expandedTo(QSize(kOwnScreen.width(), kOwnScreen.height())), QImage::Format_RGB32);
  canvasImage_.fill(Qt::white);
  // Borrowed, so whatever is painted into canvasImage_ shows in the screen control.
  screen_->setPicture(&canvasImage_);

  // Only user and folder are taken here; the drawing named by the arguments opens on first
  // activation.
  const SimulatorTarget start = TargetOfArguments(options_.arguments);
  user_ = start.user;
  userFolder_ = start.folder;

  setMode(ModePan);

  language_ = std::make_unique<ui::LanguageUi>(
      QString::fromLatin1(kSettingsKey), QString::fromLatin1(kProductWord), nullptr, nullptr,
      [this] { translateTexts(); }, options_.store, programFolder_);
  language_->Start();
  // Sets the texts of the language now in use; translateTexts skips the parts that do not exist
  // yet.
  translateTexts();

  buildMenus();
  applyOwnLayout();
  buildSkins();
  // Added after the skin menu is filled, so the About action is its last, which translateTexts
  // retranslates by position.
  addAboutMenuItems();
  CentreOnScreen(*this);

  clockTimer_ = new QTimer(this);
  clockTimer_->setSingleShot(false);
  // The first tick comes after 100 ms; updateClock then sets each interval to the next full
  // minute.
  clockTimer_->setInterval(100);
  connect(clockTimer_, &QTimer::timeout, this, &SimulatorWindow::updateClock);
  clockTimer_->start();

  // The inbox exists only when listening is asked for. A failed open leaves it closed, and
  // isListening false.
  if (options_.listen) {
    inbox_ = new RequestInbox(this);
    // Queued, so processRequests always runs later from the event loop and never inside the code
    // that emitted arrived.
    connect(inbox_, &RequestInbox::arrived, this, &SimulatorWindow::processRequests,
            Qt::QueuedConnection);
    inbox_->open();
  }
}

SimulatorWindow::~SimulatorWindow() {
  // shutDown runs only once, so this is a no-op after closeEvent.
  shutDown();
}

DisplayWindow& SimulatorWindow::display() {
  return drawing_->Display();
}

bool SimulatorWindow::isListening() const {
  return inbox_ && inbox_->isOpen();
}

std::optional<QLine> SimulatorWindow::panLine() const {
  return mouseLayer_->line();
}

std::optional<QRect> SimulatorWindow::zoomBand() const {
  if (!zoomBand_->isVisible())
    return std::nullopt;
  return zoomBand_->geometry();
}

QSize SimulatorWindow::cadMenuTemplateSize(CadMenu menu, bool smallMenus) const {
  const std::size_t index = static_cast<std::size_t>(menu);
  // The menu's enumerator value indexes the template arrays: 0 entity, 1 tool, 2 zoom.
  return (smallMenus ? smallTemplates_ : largeTemplates_)[index]->size();
}

const QImage& SimulatorWindow::toolBarPicture() const {
  return toolBar_->picture();
}

const QImage& SimulatorWindow::modeIconPicture() const {
  return modeIcon_->picture();
}

QString SimulatorWindow::clockText() const {
  return clock_->text();
}

int SimulatorWindow::clockInterval() const {
  return clockTimer_->interval();
}

void SimulatorWindow::buildControls() {
  handheldPicture_ = new PictureBox(this);
  // Presses on the body hide the CAD menus and can start a drag of the window; see eventFilter.
  handheldPicture_->installEventFilter(this);
  clock_ = new QLabel(this);
  QFont clock(QStringLiteral("Tahoma"));
  clock.setPixelSize(19);
  clock_->setFont(clock);
  QPalette clockPalette = clock_->palette();
  clockPalette.setColor(QPalette::WindowText, kClockColour);
  clock_->setPalette(clockPalette);
  clock_->setAttribute(Qt::WA_TranslucentBackground);
  // Word wrap lets the clock text, whose colon ClockText turned into a blank, break into two lines
  // in a narrow clock box.
  clock_->setWordWrap(true);
  clock_->setAlignment(Qt::AlignTop | Qt::AlignLeft);

  screen_ = new PictureBox(this, Qt::white);
  mouseLayer_ = new MouseLayer(this);
  // Any press on the screen closes an open CAD menu; only the left button acts on the drawing.
  mouseLayer_->onPress = [this](QMouseEvent* e) {
    hideCadMenus();
    if (e->button() == Qt::LeftButton)
      pressScreen(e->position().toPoint().x(), e->position().toPoint().y());
  };
  mouseLayer_->onMove = [this](QMouseEvent* e) {
    dragOnScreen(e->position().toPoint().x(), e->position().toPoint().y());
  };
  mouseLayer_->onRelease = [this](QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
      releaseScreen(e->position().toPoint().x(), e->position().toPoint().y());
  };

  toolBarFiller_ = new PictureBox(this, Qt::white);
  toolBar_ = new PictureBox(this, Qt::white);
  modeIcon_ = new PictureBox(this, Qt::white);
  toolBarFrame_ = new OutlineBox(this, Qt::black, 2);
  buttonStrip_ = new PictureBox(this);
  homeButton_ = new PictureBox(this);
  cutButton_ = new PictureBox(this);
  cadButton_ = new PictureBox(this);
  menuButton_ = new PictureBox(this);
  // Hidden; they still give a skin something to place and the hot spots a rectangle.
  cadButton_->hide();
  menuButton_->hide();
  // Left presses on these four reach eventFilter, which matches them against the hot spots.
  for (QWidget* w : {static_cast<QWidget*>(toolBar_), static_cast<QWidget*>(buttonStrip_),
                     static_cast<QWidget*>(homeButton_), static_cast<QWidget*>(cutButton_)})
    w->installEventFilter(this);

  // Skin authoring sits beyond every picture the window can take.
  skinAuthoringButton_ = new QPushButton(QStringLiteral("Button1"), this);
  // fitWindowToContents does not count this button, so it stays beyond the window's fixed size.
  skinAuthoringButton_->setGeometry(kMaxPictureSide + 8, 8, 75, 25);
  connect(skinAuthoringButton_, &QPushButton::clicked, this, [this] { skins_->WriteSkinOrWarn(); });

  zoomBand_ = new OutlineBox(this, Qt::white, 1);
  zoomBand_->hide();

  noticeLabel_ = new QLabel(this);
  noticeLabel_->setFont(ScreenMessageFont());
  noticeLabel_->hide();

  entityMenu_ = MakeList(this, kMenuBlue);
  toolMenu_ = MakeList(this, kMenuBlue);
  zoomMenu_ = MakeList(this, kMenuBlue);
  // Disabled lists emit no clicks, so only the zoom menu's choices arrive.
  entityMenu_->setEnabled(false);
  toolMenu_->setEnabled(false);
  for (int id : kEntityRows)
    entityMenu_->addItem(Msg(id));
  for (int id : kToolRows)
    toolMenu_->addItem(id == kSeparatorRow ? QString::fromLatin1(kToolSeparator) : Msg(id));
  for (int id : kZoomRows)
    zoomMenu_->addItem(Msg(id));
  // applyZoomMenuChoice reads the zoom menu's selection whichever menu is connected.
  for (QListWidget* menu : {entityMenu_, toolMenu_, zoomMenu_})
    connect(menu, &QListWidget::itemClicked, this, &SimulatorWindow::applyZoomMenuChoice);

  for (std::size_t i = 0; i < smallTemplates_.size(); ++i) {
    smallTemplates_[i] = MakeTemplate(this, QStringLiteral("Small Fonts"), 9, kSmallTemplates[i]);
    largeTemplates_[i] = MakeTemplate(this, QStringLiteral("Tahoma"), 16, kLargeTemplates[i]);
  }

  NameControls({{handheldPicture_, "handheldPicture"},
                {screen_, "screen"},
                {mouseLayer_, "mouseLayer"},
                {zoomBand_, "zoomBand"},
                {toolBar_, "toolBar"},
                {toolBarFrame_, "toolBarFrame"},
                {modeIcon_, "modeIcon"},
                {toolBarFiller_, "toolBarFiller"},
                {buttonStrip_, "buttonStrip"},
                {homeButton_, "homeButton"},
                {cutButton_, "cutButton"},
                {cadButton_, "cadButton"},
                {menuButton_, "menuButton"},
                {clock_, "clock"},
                {entityMenu_, "entityMenu"},
                {toolMenu_, "toolMenu"},
                {zoomMenu_, "zoomMenu"},
                {skinAuthoringButton_, "skinAuthoringButton"}});

  // Front to back: menus over the tool bar over the screen over the picture.
  handheldPicture_->lower();
  // Each raise puts a control above all raised before it, so this list runs from back to front and
  // the menus end on top.
  for (QWidget* w : std::initializer_list<QWidget*>{
           buttonStrip_, homeButton_, cutButton_, clock_, screen_, mouseLayer_, zoomBand_,
           toolBarFiller_, toolBar_, modeIcon_, toolBarFrame_, entityMenu_, toolMenu_, zoomMenu_})
    w->raise();
}

void SimulatorWindow::buildMenus() {
  popupMenu_ = new QMenu(this);
  skinMenu_ = popupMenu_->addMenu(QStringLiteral("Skin"));
  NameControls({{popupMenu_, "popupMenu"}, {skinMenu_, "skinMenu"}});
}

void SimulatorWindow::addAboutMenuItems() {
  skinMenu_->addSeparator();
  QAction* about =
      skinMenu_->addAction(Msg(message::kAboutSystem), this, &SimulatorWindow::showAbout);
  about->setObjectName(QStringLiteral("aboutAction"));
}

void SimulatorWindow::applyOwnLayout() {
  handheldPicture_->setGeometry(kOwnBody);
  handheldPicture_->setImage(BodyPicture(kOwnBody.size()));
  clock_->setGeometry(kOwnClock);
  screen_->setGeometry(kOwnScreen);
  toolBar_->setGeometry(kOwnTools);
  toolBarFrame_->setGeometry(kOwnTools.adjusted(-1, -1, 1, 1));
  buttonStrip_->setGeometry(kOwnStrip);
  buttonStrip_->setImage(StripPicture(kOwnStrip.size()));
  homeButton_->setGeometry(kOwnHome);
  homeButton_->setImage(ButtonPicture(kOwnHome.size(), true));
  cutButton_->setGeometry(kOwnCut);
  cutButton_->setImage(ButtonPicture(kOwnCut.size(), false));
  cadButton_->setGeometry(kOwnCadButton);
  menuButton_->setGeometry(kOwnMenuButton);
  // applyLayout places the mode icon right of the tool bar; only after that can the frame be
  // widened to take it in.
  applyLayout(true);
  // The frame of the tool bar takes in the mode icon.
  toolBarFrame_->setGeometry(QRect(QPoint(toolBar_->x() - 1, toolBar_->y() - 1),
                                   QPoint(Right(modeIcon_), Bottom(toolBar_))));
}

void SimulatorWindow::applyLayout(bool smallMenus) {
  // Kept for sizeCadMenus and drawToolBar, which run later without the flag.
  smallCells_ = smallMenus;
  // A screen area larger than the display still gets a whole drawing surface.
  if (canvasImage_.width() < screen_->width() || canvasImage_.height() < screen_->height()) {
    // expandedTo keeps the larger of each side. The old image is replaced, so screen_ must be
    // pointed at the new one.
    canvasImage_ = QImage(canvasImage_.size().expandedTo(screen_->size()), QImage::Format_RGB32);
    canvasImage_.fill(Qt::white);
    screen_->setPicture(&canvasImage_);
  }
  // The display window learns the new screen size before the zoom below.
  display().SetDeviceWidth(screen_->width());
  display().SetDeviceHeight(screen_->height());
  display().UpdateScale();

  const QSize cell = smallMenus ? kSmallCell : kLargeCell;
  // The mode icon sits 3 pixels right of the tool bar, one cell in size.
  modeIcon_->setGeometry(Right(toolBar_) + 3, toolBar_->y(), cell.width(), cell.height());
  // An array, not an initializer list: a list's items would end with the conditional.
  const std::array<QListWidget*, 3> templates = smallMenus ? smallTemplates_ : largeTemplates_;
  auto from = templates.begin();
  // The templates and the menus are walked in step: entity, tool, zoom.
  for (QListWidget* menu : {entityMenu_, toolMenu_, zoomMenu_}) {
    menu->setFont((*from)->font());
    menu->resize((*from)->size());
    menu->setFrameShape((*from)->frameShape());
    menu->hide();
    ++from;
  }
  sizeCadMenus();
  // The mouse layer covers exactly the screen, so its event positions are already screen
  // coordinates.
  mouseLayer_->setGeometry(screen_->geometry());
  fitWindowToContents();
  // After the window is fitted, the model is zoomed to the new screen and redrawn. buildHotSpots
  // comes last because it reads the controls' final places and redraws the tool bar.
  zoomExtents(screen_->width(), screen_->height());
  redraw();
  buildHotSpots();
}

void SimulatorWindow::fitWindowToContents() {
  // The picture, and whatever of the screen area and tool bar lies outside it: a window
  // without a picture still shows its screen.
  QRect covered = handheldPicture_->geometry();
  for (const QWidget* w :
       {static_cast<const QWidget*>(screen_), static_cast<const QWidget*>(toolBar_),
        static_cast<const QWidget*>(modeIcon_)})
    covered = covered.united(w->geometry());
  // right() + 1 is the width needed from the window's origin; the minimum of 1 keeps the fixed
  // size valid.
  setFixedSize(QSize(std::max(covered.right() + 1, 1), std::max(covered.bottom() + 1, 1)));
}

void SimulatorWindow::translateTexts() {
  setWindowTitle(QStringLiteral("Tarvix CAD for Palm - ") +
                 Msg(message::kSimulatorTitle).remove(u'.'));
  const auto fill = [](QListWidget* menu, const int* ids, int count) {
    if (!menu)
      return;
    // Stops at the shorter of the id list and the menu, and skips the separator so its dashes
    // stay.
    for (int i = 0; i < count && i < menu->count(); ++i)
      if (ids[i] != kSeparatorRow)
        menu->item(i)->setText(Msg(ids[i]));
  };
  fill(zoomMenu_, kZoomRows, std::size(kZoomRows));
  fill(toolMenu_, kToolRows, std::size(kToolRows));
  fill(entityMenu_, kEntityRows, std::size(kEntityRows));
  if (skinMenu_ && !skinMenu_->actions().isEmpty())
    skinMenu_->actions().last()->setText(Msg(message::kAboutSystem));
  // largeTemplates_[2] is the last template buildControls makes; until it exists the menus are not
  // sized.
  if (largeTemplates_[2])
    sizeCadMenus();
}

void SimulatorWindow::sizeCadMenus() {
  const std::array<QListWidget*, 3> templates = smallCells_ ? smallTemplates_ : largeTemplates_;
  const std::array<QListWidget*, 3> menus{entityMenu_, toolMenu_, zoomMenu_};
  for (std::size_t i = 0; i < menus.size(); ++i) {
    QListWidget* menu = menus[i];
    // The rows' own sizes in the menu's font: a text wider than its row is cut with "...".
    const QFontMetrics metrics(menu->font());
    const int margin = menu->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, menu) + 1;
    int width = 0;
    int height = 0;
    for (int row = 0; row < menu->count(); ++row) {
      // The width is the widest row text plus a margin on each side; the height sums the rows,
      // each at least one line of the font.
      width = std::max(width, metrics.horizontalAdvance(menu->item(row)->text()) + 2 * margin);
      height += std::max(menu->sizeHintForRow(row), metrics.height());
    }
    const int frame = 2 * menu->frameWidth();
    // Never smaller than the template. Example: template width 105 and a widest text of 90 with
    // margin 2 and no frame give max(105, 96), so 105.
    menu->resize(std::max(templates[i]->width(), width + frame + 2),
                 std::max(templates[i]->height(), height + frame));
  }
  placeCadMenus();
}

void SimulatorWindow::placeCadMenus() {
  const int cell = modeIcon_->width();
  const auto place = [this](QListWidget* menu, int left) {
    // Above the tool bar, and inside the window even where a long text widened it.
    const int x = std::max(std::min(left, width() - menu->width()), 0);
    // The menu's bottom meets the tool bar's top; a menu taller than that space is pinned to the
    // window's top.
    const int y = std::max(toolBar_->y() - menu->height(), 0);
    menu->move(x, y);
  };
  place(entityMenu_, toolBar_->x());
  // Each menu opens above its own tool bar cell.
  place(toolMenu_, toolBar_->x() + cell);
  place(zoomMenu_, toolBar_->x() + 2 * cell);
}

void SimulatorWindow::buildHotSpots() {
  // The order gives the indexes pressHotSpot switches on: 0 menu button, 1 home, 2 the strip's
  // CAD-button column, 3 cut, and 4 to 6 the tool bar cells. HotSpotIndexAt returns the first
  // match, so earlier spots win where spots overlap.
  hotSpots_.clear();
  const auto box = [](const QWidget* w) { return HotSpot{w->x(), w->y(), Right(w), Bottom(w)}; };
  hotSpots_ << box(menuButton_);
  // Placed at the home button's corner and sized like the cut button.
  hotSpots_ << HotSpot{homeButton_->x(), homeButton_->y(), homeButton_->x() + cutButton_->width(),
                       homeButton_->y() + cutButton_->height()};
  hotSpots_ << HotSpot{buttonStrip_->x(), cadButton_->y(), buttonStrip_->x() + cadButton_->width(),
                       Bottom(cadButton_)};
  hotSpots_ << box(cutButton_);
  const int cell = modeIcon_->width();
  // Right is inclusive, so a cell takes cell + 1 pixels: with cells of 11 from x 20, the spots run
  // 20–31, 32–43 and 44–55.
  HotSpot spot{toolBar_->x(), toolBar_->y(), toolBar_->x() + cell, Bottom(toolBar_)};
  for (int k = 0; k < 3; ++k) {
    hotSpots_ << spot;
    spot.Left = spot.Right + 1;
    spot.Right = spot.Left + cell;
  }

  // The filler runs from the tool bar's right edge across the rest of the screen's width.
  toolBarFiller_->setGeometry(Right(toolBar_), toolBar_->y(),
                              screen_->width() - toolBar_->width() + 1, toolBar_->height());
  // Cleared first; drawToolBar paints it again from the current mode.
  modeIcon_->clearPicture();
  drawToolBar(-1);
}

int HotSpotIndexAt(const QList<HotSpot>& spots, QPoint p) {
  for (int i = 0; i < spots.size(); ++i) {
    const HotSpot& r = spots[i];
    // Edges are inclusive on all four sides.
    if (p.x() >= r.Left && p.x() <= r.Right && p.y() >= r.Top && p.y() <= r.Bottom)
      return i;
  }
  // -1 matches no case in pressHotSpot, so a press outside every spot does nothing but redraw the
  // bar.
  return -1;
}

void SimulatorWindow::pressHotSpot(int index) {
  // Every press first redraws the bar with no cell pressed, so a pressed cell looks pressed only
  // until the next press.
  drawToolBar(-1);
  switch (index) {
    case 1:
    case 2:
      close();
      break;
    case 3:
      skins_->ToggleSkinFlag();
      // Also ends any drag of the window that a press on the picture started.
      dragging_ = false;
      break;
    case 4:
    case 5:
    case 6:
      // Spots 4 to 6 are cells 0 to 2, drawn pressed while their menu is toggled.
      drawToolBar(index - 4);
      toggleCadMenu(index);
      break;
    default:
      break;
  }
}

void SimulatorWindow::drawToolBar(int cell) {
  const QSize size = smallCells_ ? kSmallCell : kLargeCell;
  const int w = size.width();
  // Three cells plus one pixel for the closing outline, and at least one pixel taller than a cell.
  QImage bar(3 * w + 1, std::max(toolBar_->height(), size.height() + 1), QImage::Format_RGB32);
  bar.fill(Qt::white);
  {
    QPainter p(&bar);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, 3 * w, 11);  // the outline (0, 0)-(3w + 1, 12)
    for (int k = 0; k < 3; ++k)
      p.drawImage(QPoint(k * w, 1), CadCellImage(k == cell ? k + 3 : k, size));
  }
  toolBar_->resize(3 * w + 1, toolBar_->height());
  toolBar_->setImage(bar);
  // The icon follows the display window's mode via modeIconIndex.
  modeIcon_->setImage(ModeIcon(modeIconIndex(), modeIcon_->size()));
}

int SimulatorWindow::modeIconIndex() const {
  // The numbers are the zoom menu's rows for the same modes (1 in, 2 out, 3 drag, 4 window); every
  // other mode gets the pan icon 0.
  switch (drawing_->Display().Mode) {
    case ModeZoomWindow:
      return 4;
    case ModeZoomIn:
      return 1;
    case ModeZoomOut:
      return 2;
    case ModeZoomDrag:
      return 3;
    default:
      return 0;
  }
}

void SimulatorWindow::toggleCadMenu(int index) {
  placeCadMenus();
  // A menu opens only when none is shown; a press on any cell while one is open just closes it.
  if (!entityMenu_->isVisible() && !toolMenu_->isVisible() && !zoomMenu_->isVisible()) {
    QListWidget* menu = index == 4 ? entityMenu_ : index == 5 ? toolMenu_ : zoomMenu_;
    menu->clearSelection();
    // With no row current or selected, the next click is taken as a fresh choice.
    menu->setCurrentRow(-1);
    menu->show();
    menu->raise();
  } else {
    hideCadMenus();
  }
}

void SimulatorWindow::hideCadMenus() {
  entityMenu_->hide();
  toolMenu_->hide();
  zoomMenu_->hide();
}

void SimulatorWindow::applyZoomMenuChoice() {
  // Any pan line in progress is dropped.
  panLine_ = false;
  mouseLayer_->setLine(std::nullopt);
  hideCadMenus();
  const QList<QListWidgetItem*> selected = zoomMenu_->selectedItems();
  // Rows follow kZoomRows: 0 pan, 1 zoom in, 2 zoom out, 3 in/out drag, 4 window, 5 extents. With
  // nothing selected the row is the count, 6, which falls to pan.
  int row = selected.isEmpty() ? zoomMenu_->count() : zoomMenu_->row(selected.first());
  switch (row) {
    case 1:
      setMode(ModeZoomIn);
      break;
    case 2:
      setMode(ModeZoomOut);
      break;
    case 3:
      setMode(ModeZoomDrag);
      break;
    case 4:
      setMode(ModeZoomWindow);
      break;
    case 5:
      zoomExtents(screen_->width(), screen_->height());
      redraw();
      setMode(ModePan);
      // Extents acts once: the mode goes back to pan, and the icon shown is that of row 0.
      row = 0;
      break;
    default:
      setMode(ModePan);
      break;
  }
  // Rows below kModeIconCount pick the icon of the same number, matching modeIconIndex; any other
  // row shows the pan icon.
  if (row >= 0 && row < kModeIconCount)
    modeIcon_->setImage(ModeIcon(row, modeIcon_->size()));
  else
    modeIcon_->setImage(ModeIcon(0, modeIcon_->size()));
}

void SimulatorWindow::setMode(int mode) {
  display().Mode = static_cast<uint8_t>(mode);
}

void SimulatorWindow::showToolBar(bool visible) {
  for (QWidget* w : {static_cast<QWidget*>(toolBarFiller_), static_cast<QWidget*>(modeIcon_),
                     static_cast<QWidget*>(toolBar_), static_cast<QWidget*>(toolBarFrame_)})
    w->setVisible(visible);
}

void SimulatorWindow::beginCanvas() {
  // beginCanvas and endCanvas bracket direct drawing on the canvas; endCanvas also asks the screen
  // to repaint.
  canvas_.begin(canvasImage_);
}

void SimulatorWindow::endCanvas() {
  canvas_.end();
  screen_->update();
}

bool SimulatorWindow::zoomExtents(int width, int height) {
  if (width <= 0 || height <= 0)
    return false;
  display().SetDeviceWidth(width);
  display().SetDeviceHeight(height);
  return ZoomToDrawing(canvas_, canvasImage_, display(), drawing_->Model(), freeScreenArea());
}

PixelArea SimulatorWindow::freeScreenArea() const {
  const QRect screen = screen_->geometry();
  int top = 0;
  // Rows are in screen coordinates, both ends inclusive.
  int bottom = screen.height() - 1;
  // The tool bar lies over the bottom of the screen, the clock may lie over its top.
  for (const QWidget* w :
       {static_cast<const QWidget*>(toolBarFiller_), static_cast<const QWidget*>(toolBar_),
        static_cast<const QWidget*>(modeIcon_), static_cast<const QWidget*>(toolBarFrame_),
        static_cast<const QWidget*>(clock_)}) {
    // Each control's overlap with the screen, moved into screen coordinates.
    const QRect over = w->geometry().intersected(screen).translated(-screen.topLeft());
    if (over.isEmpty())
      continue;
    // The overlap's centre decides which edge it trims. Example: a 160-high screen with the tool
    // bar over rows 150–159 has centre 154, at least 80, so the bottom becomes 149.
    if (over.center().y() >= screen.height() / 2)
      bottom = std::min(bottom, over.top() - 1);
    else
      top = std::max(top, over.bottom() + 1);
  }
  // When the covers leave no rows, the whole screen is used instead.
  if (bottom < top)
    return {0, 0, screen.width() - 1, screen.height() - 1};
  return {0, top, screen.width() - 1, bottom};
}

QString SimulatorWindow::screenText() const {
  const std::optional<int> text = TextOfOutcome(outcome_);
  return text ? Msg(*text) : QString();
}

void SimulatorWindow::redraw() {
  RedrawScreen(canvas_, canvasImage_, display(), drawing_->Model());
  // The message is painted over the model only when the load did not end in Shown.
  if (outcome_ != LoadOutcome::Shown) {
    const PixelArea free = freeScreenArea();
    PaintScreenMessage(canvasImage_,
                       QRect(QPoint(free.Left, free.Top), QPoint(free.Right, free.Bottom)),
                       screenText(), screenDetail_, ScreenMessageFont());
  }
  screen_->update();
}

void SimulatorWindow::showLoadOutcome(const QString& path, LoadOutcome outcome) {
  outcome_ = outcome;
  // The screen names only the file; standard error gets the full path.
  screenDetail_ = QFileInfo(path).fileName();
  // Written in the local 8-bit encoding.
  if (outcome != LoadOutcome::Shown)
    std::fprintf(stderr, "%s\n", ErrorLine(path, outcome, screenText()).toLocal8Bit().constData());
}

void SimulatorWindow::showOptimizingNotice() {
  optimizingShown_ = true;
  // The tool bar stays hidden while the notice shows; openDrawing shows it again after the load.
  showToolBar(false);
  beginCanvas();
  canvas_.setPenColour(0);
  canvas_.setBrush(0xFFFFFF, true);
  canvas_.rectangle(0, 0, screen_->width(), screen_->height());
  endCanvas();
  // Drawn straight onto the image after the canvas is closed: centred across, with the baseline
  // one ascent below the middle.
  QPainter p(&canvasImage_);
  p.setFont(noticeLabel_->font());
  p.setPen(Qt::black);
  const QString text = Msg(message::kOptimizing);
  const QFontMetrics fm(noticeLabel_->font());
  p.drawText(QPoint((screen_->width() - fm.horizontalAdvance(text)) / 2,
                    screen_->height() / 2 + fm.ascent()),
             text);
  p.end();
  screen_->update();
}

void SimulatorWindow::openDrawing(int page, const QString& name) {
  // While busy_ is set, processRequests returns at once and closeEvent defers the close.
  busy_ = true;
  // Cleared before the load, so a failed load shows only what the new file left.
  drawing_->Model().Clear();
  const QString path = DrawingPath(userFolder_, page, name);
  // The file that is loaded is the one measured.
  if (NeedsOptimizingNotice(path))
    showOptimizingNotice();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // repaint and processEvents put the cleared screen, any notice and the wait cursor on view
  // before the blocking load. User input is held back, while other events still run, and a queued
  // processRequests returns at once because busy_ is set.
  repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  loadedFile_ = path;
  // A failed load shows what it left, and says why it failed.
  const LoadStatus status = LoadUserDrawing(path, drawing_->Model(), user_);
  showToolBar(true);
  // Zooms to what the load put into the model. A false result, nothing drawn, becomes
  // NothingToDraw in OutcomeOfLoad.
  const bool drawn = zoomExtents(screen_->width(), screen_->height());
  showLoadOutcome(path, OutcomeOfLoad(path, status, drawn));
  // Redrawn once the outcome is set, so any message lands on the screen; the view then returns to
  // pan with a fresh tool bar.
  redraw();
  setMode(ModePan);
  drawToolBar(-1);
  QApplication::restoreOverrideCursor();
  busy_ = false;
  // Requests or a close that came in while loading are taken up next.
  QTimer::singleShot(0, this, &SimulatorWindow::processRequests);
}

void SimulatorWindow::openDrawingOfArguments() {
  // Only the first time: later activations keep the user's view and any newer drawing.
  if (activatedOnce_)
    return;
  activatedOnce_ = true;
  // Only a full four-argument command line names a drawing, and a desktop request seen first takes
  // its place.
  if (options_.arguments.size() != 4 || requestSeen_)
    return;
  const SimulatorTarget target = TargetOfArguments(options_.arguments);
  if (!target.page)
    return;
  if (DrawingIsSafe(target)) {
    openDrawing(*target.page, target.name);
    return;
  }
  // Not opened: a folder that is missing (or not absolute), or a name that is no file name.
  const QString path = DrawingPath(target.folder, *target.page, target.name);
  const LoadOutcome missing = MissingTable(path);
  // When MissingTable finds nothing missing, FileMissing is shown anyway, since no file was
  // opened.
  showLoadOutcome(path, missing == LoadOutcome::Shown ? LoadOutcome::FileMissing : missing);
  redraw();
}

void SimulatorWindow::takeRequest(const QString& text) {
  // Set even when the request is refused, so the arguments' drawing is no longer opened on first
  // activation.
  requestSeen_ = true;
  const std::optional<SimulatorTarget> target = CheckedTarget(SplitSimulatorArgs(text));
  // A request that fails the checks changes nothing.
  if (!target)
    return;
  // A request without a drawing only changes the user and the folder that later drawings open
  // from.
  user_ = target->user;
  userFolder_ = target->folder;
  if (!target->page)
    return;
  // The window takes no input while the drawing loads.
  setEnabled(false);
  openDrawing(*target->page, target->name);
  setEnabled(true);
}

void SimulatorWindow::processRequests() {
  // A call during a load (from processEvents) or after shutDown does nothing; the load's own
  // singleShot call picks up what waited.
  if (busy_ || closed_)
    return;
  busy_ = true;
  // Takes until the inbox is empty. A request that arrives during a load replaces any older one
  // waiting, so only the newest opens next.
  while (inbox_) {
    const std::optional<QString> text = inbox_->take();
    if (!text)
      break;
    takeRequest(*text);
    busy_ = true;  // openDrawing cleared it
  }
  busy_ = false;
  // A close that closeEvent held back while busy is carried out now.
  if (closeWaiting_) {
    closeWaiting_ = false;
    close();
  }
}

bool SimulatorWindow::zoomBandAllowed() const {
  return screen_->width() > 0 && screen_->height() > 0;
}

void SimulatorWindow::pressScreen(int x, int y) {
  press_ = QPoint(x, y);
  const int mode = display().Mode;
  if (mode == ModePan) {
    // In pan mode a press only starts the line; the pan happens on release.
    panLine_ = true;
  } else if (mode == ModeZoomWindow) {
    if (!zoomBand_->isVisible() && zoomBandAllowed()) {
      // The anchor is in window coordinates, because the band is a child of the window, not of the
      // screen.
      anchor_ = QPoint(x + screen_->x(), y + screen_->y());
      // The band starts 5 pixels wide in the screen's proportions: 160×160 gives 5×5, and 160×120
      // gives 5×3.
      const int h = static_cast<int>(5.0 * screen_->height() / screen_->width());
      zoomBand_->setGeometry(anchor_.x(), anchor_.y(), 5, h);
      zoomBand_->show();
      zoomBand_->raise();
    }
  } else if (mode == ModeZoomIn) {
    display().ZoomInAt(x, y);
    redraw();
  } else if (mode == ModeZoomOut) {
    display().ZoomOutAt(x, y);
    redraw();
  }
}

void SimulatorWindow::dragOnScreen(int x, int y) {
  const int sw = screen_->width();
  const int sh = screen_->height();
  // Only moves strictly inside the screen resize the band; outside it, the band keeps its last
  // size.
  if (zoomBand_->isVisible() && x > 0 && x < sw && y > 0 && y < sh) {
    int w = std::abs(screen_->x() + x - anchor_.x());
    int h = std::abs(screen_->y() + y - anchor_.y());
    const float a = static_cast<float>(sw) / static_cast<float>(sh);
    // The larger side is kept and the other follows from the screen's aspect. Example: with a
    // 160×120 screen (a ≈ 1.333), a drag of 40 by 10 gives a band of 40 by 30.
    if (h < w)
      h = static_cast<int>(std::nearbyint(w / a));
    else
      w = static_cast<int>(std::nearbyint(a * h));
    // A drag left of or above the anchor grows the band from the anchor in that direction.
    const int left = screen_->x() + x < anchor_.x() ? anchor_.x() - w : anchor_.x();
    const int top = screen_->y() + y < anchor_.y() ? anchor_.y() - h : anchor_.y();
    zoomBand_->setGeometry(left, top, w, h);
  }
  if (display().Mode == ModePan && panLine_)
    mouseLayer_->setLine(QLine(press_, QPoint(x, y)));
}

void SimulatorWindow::releaseScreen(int x, int y) {
  if (zoomBand_->isVisible()) {
    const int sw = screen_->width();
    const int sh = screen_->height();
    DisplayWindow& g = display();
    // The band's edges go from window to screen coordinates and then to world coordinates. The new
    // world window takes the band's left, right and bottom, with a height that keeps the screen's
    // aspect.
    const float x1 = g.ScreenToWorldX(Right(zoomBand_) - screen_->x());
    const float x0 = g.ScreenToWorldX(zoomBand_->x() - screen_->x());
    const float yb = g.ScreenToWorldY(Bottom(zoomBand_) - screen_->y());
    const float d = x1 - x0;
    // A band whose world width or height would be 0.1 or less leaves the view unchanged, but is
    // still hidden.
    if (sw > 0 && d > 0.1f && d * sh / sw > 0.1f)
      g.SetWindow(x0, yb, x1, yb + d * sh / sw);
    zoomBand_->hide();
    redraw();
  }
  // In pan mode every release pans by the line from the press to this point and then clears the
  // line.
  if (display().Mode == ModePan) {
    display().PanByLine(display().Mode, press_.x(), press_.y(), x, y);
    panLine_ = false;
    mouseLayer_->setLine(std::nullopt);
    redraw();
  } else if (display().Mode == ModeZoomDrag) {
    display().ZoomByDrag(press_.x(), press_.y(), x, y);
    redraw();
  }
}

void SimulatorWindow::updateClock() {
  // A clock source given in the options replaces the system time.
  const QTime now = options_.clock ? options_.clock() : SystemTime();
  // Example: at 14:35:07 the next tick is set 53000 ms ahead, so after the first 100 ms tick the
  // timer follows the minute.
  clockTimer_->setInterval(NextClockInterval(now));
  clock_->setText(ClockText(now));
}

void SimulatorWindow::showAbout() {
  AboutDialog box(this, QCoreApplication::applicationFilePath(),
                  Msg(message::kSimulatorTitle).remove(u'.'));
  CentreOnScreen(box);
  box.exec();
}

bool SimulatorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    auto* w = static_cast<QWidget*>(watched);
    if (watched == handheldPicture_) {
      hideCadMenus();
      // With the skin flag off, a left press on the body starts moving the whole window; the event
      // still goes on to the picture.
      if (!skinFlag() && e->button() == Qt::LeftButton) {
        dragging_ = true;
        dragStart_ = e->position().toPoint();
      }
      return false;
    }
    if (e->button() == Qt::LeftButton) {
      // Left presses on the tool bar, strip and buttons are mapped into window coordinates,
      // matched against the hot spots and consumed.
      pressHotSpot(HotSpotIndexAt(hotSpots_, w->mapTo(this, e->position().toPoint())));
      return true;
    }
  } else if (watched == handheldPicture_ && event->type() == QEvent::MouseMove && dragging_) {
    const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
    // The picture moves with the window, so the mouse's position on it stays relative to the press
    // point, and the window follows the mouse.
    move(pos() + p - dragStart_);
  } else if (watched == handheldPicture_ && event->type() == QEvent::MouseButtonRelease) {
    dragging_ = false;
  }
  return QWidget::eventFilter(watched, event);
}

void SimulatorWindow::contextMenuEvent(QContextMenuEvent* event) {
  popupMenu_->popup(event->globalPos());
}

void SimulatorWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Called on every activation; openDrawingOfArguments acts only the first time.
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    openDrawingOfArguments();
}

void SimulatorWindow::closeEvent(QCloseEvent* event) {
  // A close asked for while a drawing loads waits for the load.
  if (busy_) {
    // Ignored and remembered; processRequests closes the window once the load is over.
    closeWaiting_ = true;
    event->ignore();
    return;
  }
  shutDown();
  QWidget::closeEvent(event);
}

void SimulatorWindow::shutDown() {
  // Runs once, from closeEvent or from the destructor, whichever comes first.
  if (closed_)
    return;
  closed_ = true;
  if (clockTimer_)
    clockTimer_->stop();
  if (inbox_)
    inbox_->close();
  // The skin flag is saved on the way out.
  skins_->WriteSkinFlag();
  // The language object is released here, while the window's controls still exist.
  language_.reset();
}

}  // namespace tvx::sim
