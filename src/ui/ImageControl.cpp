/*
 * Keeps one image drawn centred, swallows every press, and calls OnClick only when a left-button
 * release lands inside the control's rectangle.
 */
#include "ui/ImageControl.h"

#include <QMouseEvent>
#include <QPainter>

TImageControl::TImageControl(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void TImageControl::SetImage(QImage image) {
  FImage = std::move(image);
  update();
}

void TImageControl::paintEvent(QPaintEvent*) {
  // Drawn at its own size, centred in the control.
  QPainter painter(this);
  // An image larger than the control gets a negative origin, for example (50 - 60) / 2 = -5, so it
  // is cropped equally on both sides.
  const QPoint origin((width() - FImage.width()) / 2, (height() - FImage.height()) / 2);
  painter.drawImage(origin, FImage);
}

void TImageControl::mousePressEvent(QMouseEvent* event) {
  event->accept();
}

void TImageControl::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) {
    OnClick();
  }
}
