/*
 * Draws a handheld skin picture, its cut-out mask, and the tool bar cells and mode icons with
 * QPainter, from a SkinLayout and a SkinBody. ReadSkinBody checks the body first. DrawSkinPicture
 * then paints, each layer over the last: ground, shell, speaker slot, bezel, screen, button strip
 * with navigator, and the four buttons. DrawSkinMask fills the same rounded path that BodyPath
 * gives the shell, so the mask and the shell's outline agree. The tool bar cells and mode icons
 * share BeginDesign, which scales a 39 x 30 design space onto each output size.
 */
#include "tools/skingen/skin_art.h"

#include "platform/ini_file.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>

namespace tvx {
namespace {

const QColor kGround(244, 244, 244);
const QColor kBezel(29, 33, 38);
const QColor kScreen(15, 26, 20);
const QColor kButton(58, 63, 69);
const QColor kGlyph(216, 221, 226);
const QColor kMenuBlue(0, 102, 204);

// The body's outline is the picture inset by Margin on every side, with corners of radius Radius.
// For example, a 320 x 480 picture with margin 4 gives a 312 x 472 rectangle at (4, 4).
QPainterPath BodyPath(const SkinBody& body) {
  QPainterPath path;
  const QRectF r(body.Margin, body.Margin, body.Picture.width() - 2 * body.Margin,
                 body.Picture.height() - 2 * body.Margin);
  path.addRoundedRect(r, body.Radius, body.Radius);
  return path;
}

// The largest circle centred in a rectangle, less a border.
QRectF CircleIn(const QRect& r, int border) {
  // d is clamped at 0, so a border wider than half the short side gives an empty circle, not a
  // negative one. For example, a 40 x 30 rectangle with border 4 gives d = 22, placed 9 across and
  // 4 down.
  const double d = std::max(0, std::min(r.width(), r.height()) - 2 * border);
  return QRectF(r.x() + (r.width() - d) / 2.0, r.y() + (r.height() - d) / 2.0, d, d);
}

enum class Glyph { SetSquare, House, Lines, Outline };

// A glyph drawn in a unit square mapped onto `box`.
void DrawGlyph(QPainter& p, Glyph g, const QRectF& box, const QColor& colour) {
  // The translate and scale map the unit square onto box, so the pen width 0.08 is 8% of the box.
  // save/restore hands the caller back its transform, pen and brush.
  p.save();
  p.translate(box.topLeft());
  p.scale(box.width(), box.height());
  QPen pen(colour, 0.08);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (g) {
    case Glyph::SetSquare:
      p.drawPolygon(QPolygonF({{0.28, 0.25}, {0.28, 0.75}, {0.75, 0.75}}));
      p.drawLine(QPointF(0.52, 0.25), QPointF(0.75, 0.48));
      break;
    case Glyph::House:
      p.drawPolygon(QPolygonF({{0.5, 0.22},
                               {0.78, 0.48},
                               {0.7, 0.48},
                               {0.7, 0.76},
                               {0.3, 0.76},
                               {0.3, 0.48},
                               {0.22, 0.48}}));
      break;
    case Glyph::Lines:
      for (double y : {0.34, 0.5, 0.66})
        p.drawLine(QPointF(0.28, y), QPointF(0.72, y));
      break;
    case Glyph::Outline: {
      // Only the local pen copy is changed here, so it has to be set on the painter again. The
      // restore below undoes it for the caller.
      pen.setStyle(Qt::DashLine);
      pen.setWidthF(0.07);
      p.setPen(pen);
      p.drawRoundedRect(QRectF(0.26, 0.3, 0.48, 0.4), 0.12, 0.12);
      break;
    }
  }
  p.restore();
}

void DrawButton(QPainter& p, const QRect& r, Glyph g) {
  // A rectangle of 8 pixels or less on either side is skipped; with the 4-pixel border it would
  // leave at most a 0-pixel circle.
  if (r.width() <= 8 || r.height() <= 8)
    return;
  const QRectF c = CircleIn(r, 4);
  p.setPen(QPen(kButton.darker(220), 1.5));
  // The vertical gradient runs from a lighter top to the plain button colour at the bottom.
  QLinearGradient fill(c.topLeft(), c.bottomLeft());
  fill.setColorAt(0, kButton.lighter(135));
  fill.setColorAt(1, kButton);
  p.setBrush(fill);
  p.drawEllipse(c);
  DrawGlyph(p, g, c, kGlyph);
}

// The five-way navigator in the middle of the strip.
void DrawNavigator(QPainter& p, const QRect& strip) {
  // The navigator sits in a square of the strip's shorter side, centred on the strip, with a
  // border of at least 6 or a sixth of that side. For example, a 200 x 60 strip gives room 60,
  // border 10 and a circle 40 across. A circle under 12 across is not drawn.
  const int room = std::min(strip.width(), strip.height());
  const QRectF c = CircleIn(QRect(strip.center() - QPoint(room / 2, room / 2), QSize(room, room)),
                            std::max(6, room / 6));
  if (c.width() < 12)
    return;
  p.setPen(QPen(kButton.darker(220), 1.5));
  p.setBrush(kButton.darker(120));
  p.drawEllipse(c);
  p.setBrush(kButton.lighter(150));
  // The raised centre disc is inset by 32% on each side, leaving 36% of the diameter.
  p.drawEllipse(
      c.adjusted(c.width() * 0.32, c.height() * 0.32, -c.width() * 0.32, -c.height() * 0.32));
  p.setPen(Qt::NoPen);
  p.setBrush(kGlyph);
  const QPointF m = c.center();
  // Each triangle has its tip at a = 41% of the diameter above the centre, inside the 50% rim, and
  // its base nearer the centre, so it points outward. It is rotated four times, by 90 degrees
  // each.
  const double a = c.width() * 0.41;
  const double s = c.width() * 0.06;
  for (int k = 0; k < 4; ++k) {
    p.save();
    p.translate(m);
    p.rotate(90.0 * k);
    p.drawPolygon(QPolygonF({{0, -a}, {s, -a + s * 1.2}, {-s, -a + s * 1.2}}));
    p.restore();
  }
}

// The tool bar's glyphs and the mode icons are drawn in a 39 x 30 design square.
void BeginDesign(QPainter& p, const QSize& size) {
  // The scale is not uniform when the size's proportions differ from 39:30. At 19 x 15 it is about
  // 0.49 across and 0.5 down.
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size.width() / 39.0, size.height() / 30.0);
}

// With sign 0 only the lens and handle are drawn; a negative sign adds a minus bar, a positive one
// adds a plus. The lens centre is at (17, 13) with radius 7.5, and the handle runs to (29, 25).
void DrawMagnifier(QPainter& p, const QColor& colour, int sign) {
  p.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(17, 13), 7.5, 7.5);
  p.drawLine(QPointF(22.5, 18.5), QPointF(29, 25));
  if (sign != 0)
    p.drawLine(QPointF(13.5, 13), QPointF(20.5, 13));
  if (sign > 0)
    p.drawLine(QPointF(17, 9.5), QPointF(17, 16.5));
}

}  // namespace

bool ReadSkinBody(const IniFile& ini, SkinBody& out) {
  // A missing key reads as -1, and the return's range checks then fail.
  auto number = [&](const char* section, const char* key) {
    return ini.readInteger(QString::fromLatin1(section), QString::fromLatin1(key), -1);
  };
  out.Picture = QSize(number("Body", "Width"), number("Body", "Height"));
  out.Margin = number("Body", "Margin");
  out.Radius = number("Body", "Radius");
  out.Colour = QColor(ini.readString(QStringLiteral("Body"), QStringLiteral("Colour"), {}));
  const int left = number("Bezel", "Left");
  const int top = number("Bezel", "Top");
  // The Bezel "width" and "height" values are used as right and bottom coordinates. For example,
  // Left = 20 and width = 300 give a bezel 280 wide.
  out.Bezel = QRect(left, top, number("Bezel", "width") - left, number("Bezel", "height") - top);
  const QRect picture(QPoint(0, 0), out.Picture);
  // 2 * (Margin + Radius) may not exceed the picture's shorter side. For example, a 160 x 160
  // picture with margin 10 and radius 30 passes, since 80 <= 160. The colour string must parse,
  // and the bezel must be valid and inside the picture.
  return out.Picture.width() > 0 && out.Picture.height() > 0 && out.Margin >= 0 &&
         out.Radius >= 0 &&
         2 * (out.Margin + out.Radius) <= std::min(out.Picture.width(), out.Picture.height()) &&
         out.Colour.isValid() && out.Bezel.isValid() && picture.contains(out.Bezel);
}

QImage DrawSkinPicture(const SkinLayout& layout, const SkinBody& body) {
  QImage img(body.Picture, QImage::Format_RGB32);
  img.fill(kGround);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);

  // Body: a shaded shell with a darker rim and a light inner edge.
  const QPainterPath shell = BodyPath(body);
  QLinearGradient shade(0, 0, 0, body.Picture.height());
  shade.setColorAt(0, body.Colour.lighter(118));
  shade.setColorAt(1, body.Colour.darker(118));
  p.setPen(QPen(body.Colour.darker(170), 2));
  p.setBrush(shade);
  p.drawPath(shell);
  p.setPen(QPen(body.Colour.lighter(140), 1));
  p.setBrush(Qt::NoBrush);
  // The light inner edge lies 5 pixels inside the outline, and its corner radius is smaller by the
  // same amount, clamped at 0.
  const int inset = 5;
  const QRectF inner(body.Margin + inset, body.Margin + inset,
                     body.Picture.width() - 2 * (body.Margin + inset),
                     body.Picture.height() - 2 * (body.Margin + inset));
  const double innerRadius = std::max(0, body.Radius - inset);
  p.drawRoundedRect(inner, innerRadius, innerRadius);

  // Speaker slot above the bezel when there is room.
  const int above = body.Bezel.top() - body.Margin;
  // The slot is drawn only when there are at least 24 pixels between the body's edge and the bezel
  // top. It is min(64, bezel width / 3) wide and 6 tall, centred across the bezel and down that
  // gap.
  if (above >= 24) {
    const int w = std::min(64, body.Bezel.width() / 3);
    p.setPen(Qt::NoPen);
    p.setBrush(body.Colour.darker(200));
    p.drawRoundedRect(
        QRectF(body.Bezel.center().x() - w / 2.0, body.Margin + above / 2.0 - 3, w, 6), 3, 3);
  }

  // Bezel and screen.
  p.setPen(QPen(kBezel.darker(250), 1.5));
  p.setBrush(kBezel);
  p.drawRoundedRect(QRectF(body.Bezel), 10, 10);
  // Antialiasing is off while the screen is filled, so the screen covers exactly the layout's
  // pixels inside a one-pixel lighter frame. It is turned back on for the rest.
  p.setRenderHint(QPainter::Antialiasing, false);
  const QRect screen = layout[SkinPart::Screen];
  p.fillRect(screen.adjusted(-1, -1, 1, 1), kBezel.lighter(170));
  p.fillRect(screen, kScreen);
  p.setRenderHint(QPainter::Antialiasing);

  // Button strip with its buttons and the navigator.
  const QRect strip = layout[SkinPart::PalmButton];
  // An empty strip is skipped. Its corner radius is half the shorter side less 2, which gives a
  // pill shape.
  if (strip.width() > 0 && strip.height() > 0) {
    const double r = std::min(strip.width(), strip.height()) / 2.0 - 2;
    p.setPen(QPen(body.Colour.darker(190), 1.5));
    p.setBrush(body.Colour.darker(135));
    p.drawRoundedRect(QRectF(strip).adjusted(1, 1, -1, -1), r, r);
    DrawNavigator(p, strip);
  }
  // The buttons are drawn after the strip and navigator, so they lie over them.
  DrawButton(p, layout[SkinPart::CADButton], Glyph::SetSquare);
  DrawButton(p, layout[SkinPart::Home], Glyph::House);
  DrawButton(p, layout[SkinPart::PalmMenu], Glyph::Lines);
  DrawButton(p, layout[SkinPart::CutOptions], Glyph::Outline);
  return img;
}

QImage DrawSkinMask(const SkinBody& body) {
  // No antialiasing hint is set, so the body's edge is hard. ThresholdDither maps each pixel to
  // black or white by threshold. end() finishes painting before the conversion.
  QImage img(body.Picture, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawPath(BodyPath(body));
  p.end();
  return img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

// The grey line on the right-most column is drawn before BeginDesign, so it stays in pixel
// coordinates at any size. Any cell index other than 0 or 1 draws the zoom magnifier.
QImage DrawToolbarCell(int cell, bool highlighted, const QSize& size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(highlighted ? kMenuBlue : QColor(Qt::white));
  QPainter p(&img);
  const QColor ink = highlighted ? QColor(Qt::white) : QColor(Qt::black);
  p.setPen(QPen(QColor(128, 128, 128), 0));
  p.drawLine(size.width() - 1, 0, size.width() - 1, size.height() - 1);
  BeginDesign(p, size);
  p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (cell) {
    case 0:  // entities: a line and a circle
      p.drawLine(QPointF(6, 24), QPointF(22, 7));
      p.drawEllipse(QPointF(26, 18), 6.5, 6.5);
      break;
    case 1: {  // tools: a pointer
      p.setBrush(ink);
      p.drawPolygon(
          QPolygonF({{13, 5}, {13, 24}, {18, 19.5}, {22, 27}, {25, 25.5}, {21, 18}, {27, 17.5}}));
      break;
    }
    default:  // zoom
      DrawMagnifier(p, ink, 0);
      break;
  }
  return img;
}

// Any mode outside 1 to 4, 0 included, draws the pan arrows. The arrow lines in case 3 reuse the
// pen DrawMagnifier left set.
QImage DrawModeIcon(int mode, const QSize& size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  BeginDesign(p, size);
  const QColor ink(0, 51, 102);
  switch (mode) {
    case 1:
      DrawMagnifier(p, ink, +1);
      break;
    case 2:
      DrawMagnifier(p, ink, -1);
      break;
    case 3:  // zoom drag: magnifier and an up-down arrow
      DrawMagnifier(p, ink, 0);
      p.drawLine(QPointF(33, 5), QPointF(33, 25));
      p.drawLine(QPointF(30, 8), QPointF(33, 5));
      p.drawLine(QPointF(36, 8), QPointF(33, 5));
      p.drawLine(QPointF(30, 22), QPointF(33, 25));
      p.drawLine(QPointF(36, 22), QPointF(33, 25));
      break;
    case 4: {  // zoom window: a dashed frame and a magnifier
      QPen dashed(ink, 1.6, Qt::DashLine);
      p.setPen(dashed);
      p.drawRect(QRectF(4, 4, 31, 22));
      // Scaling by 0.6 and then translating by (16, 12) in the scaled space puts the lens centre
      // (17, 13) at (0.6 * 33, 0.6 * 25) = (19.8, 15), close to the design square's centre. The
      // magnifier's pen shrinks by 0.6 too.
      p.scale(0.6, 0.6);
      p.translate(16, 12);
      DrawMagnifier(p, ink, 0);
      break;
    }
    default: {  // pan: four arrows
      p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // m is the centre of the 39 x 30 design square. The two shafts are 22 long, and each
      // arrowhead reaches 3.5 back from a shaft's end.
      const QPointF m(19.5, 15);
      p.drawLine(m - QPointF(11, 0), m + QPointF(11, 0));
      p.drawLine(m - QPointF(0, 11), m + QPointF(0, 11));
      for (int k = 0; k < 4; ++k) {
        p.save();
        p.translate(m);
        p.rotate(90.0 * k);
        p.drawLine(QPointF(0, -11), QPointF(-3.5, -7.5));
        p.drawLine(QPointF(0, -11), QPointF(3.5, -7.5));
        p.restore();
      }
      break;
    }
  }
  return img;
}

}  // namespace tvx
