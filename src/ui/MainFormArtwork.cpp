/*
 * Paints the window's icons in white on transparent images: the warning triangle, the user and key
 * glyphs and the OK and Cancel buttons. Most drawings set their pen through PrepareInk, which
 * gives antialiased strokes with round caps and joins; the two button images first draw the shared
 * rounded frame, then call PrepareInk again with a thicker pen for their mark.
 */
#include "ui/MainFormArtwork.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor Ink = Qt::white;

QImage TransparentImage(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  // Everything outside the drawn shapes stays fully transparent, so the window's red shows around
  // each icon.
  image.fill(Qt::transparent);
  return image;
}

void PrepareInk(QPainter& painter, qreal penWidth) {
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(Ink, penWidth);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  // No fill by default; a drawing that wants a filled shape sets its brush afterwards, as the
  // warning triangle does.
  painter.setBrush(Qt::NoBrush);
}

// The frame that the two answer buttons share.
void DrawButtonOutline(QPainter& painter) {
  PrepareInk(painter, 2.5);
  // The 46-unit square from 2 to 48 leaves room for half of the 2.5 pen on each edge inside the
  // 50-unit image.
  painter.drawRoundedRect(QRectF(2, 2, 46, 46), 4, 4);
}

}  // namespace

QImage DrawWarningImage() {
  QImage image = TransparentImage(48, 43);
  QPainter painter(&image);
  PrepareInk(painter, 3);
  painter.setBrush(Ink);
  painter.drawPolygon(QPolygonF({QPointF(24, 2), QPointF(46, 41), QPointF(2, 41)}));
  // The mark is cut out of the triangle so that the window's red shows through.
  painter.setCompositionMode(QPainter::CompositionMode_Clear);
  painter.setPen(Qt::NoPen);
  // Under the Clear mode only the shape's coverage counts, not the brush colour.
  painter.setBrush(Qt::black);
  QPainterPath bar;
  bar.moveTo(21.5, 14);
  bar.lineTo(26.5, 14);
  bar.lineTo(25.5, 30);
  bar.lineTo(22.5, 30);
  bar.closeSubpath();
  painter.drawPath(bar);
  painter.drawEllipse(QPointF(24, 35), 2.6, 2.6);
  return image;
}

QImage DrawUserImage() {
  QImage image = TransparentImage(24, 24);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Ink);
  painter.drawEllipse(QPointF(12, 7), 5, 5);
  QPainterPath shoulders;
  shoulders.moveTo(2, 23);
  shoulders.cubicTo(2, 14, 22, 14, 22, 23);
  shoulders.closeSubpath();
  painter.drawPath(shoulders);
  return image;
}

QImage DrawPasswordImage() {
  QImage image = TransparentImage(24, 24);
  QPainter painter(&image);
  PrepareInk(painter, 2.5);
  painter.drawEllipse(QPointF(7, 12), 4.5, 4.5);
  painter.drawLine(QPointF(11.5, 12), QPointF(22, 12));
  painter.drawLine(QPointF(18, 12), QPointF(18, 16.5));
  painter.drawLine(QPointF(21.5, 12), QPointF(21.5, 15.5));
  return image;
}

QImage DrawOkImage() {
  QImage image = TransparentImage(50, 50);
  QPainter painter(&image);
  DrawButtonOutline(painter);
  PrepareInk(painter, 4.5);
  painter.drawPolyline(QPolygonF({QPointF(13, 26), QPointF(21, 34), QPointF(37, 16)}));
  return image;
}

QImage DrawCancelImage() {
  QImage image = TransparentImage(50, 50);
  QPainter painter(&image);
  DrawButtonOutline(painter);
  PrepareInk(painter, 4);
  painter.drawEllipse(QPointF(25, 25), 13, 13);
  // The ends lie on the circle: 25 - 13 × cos 45° ≈ 15.8, and 25 + 9.2 = 34.2.
  painter.drawLine(QPointF(15.8, 34.2), QPointF(34.2, 15.8));
  return image;
}
