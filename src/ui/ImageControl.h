#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

// A picture that takes mouse input: it swallows every press, so a press on it never reaches
// the window behind it, and reports a click when the left button is released over it.
class TImageControl : public QWidget {
public:
  explicit TImageControl(QWidget* parent);

  void SetImage(QImage image);
  const QImage& Image() const { return FImage; }

  std::function<void()> OnClick;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QImage FImage;
};
