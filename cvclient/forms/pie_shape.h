// A pie segment drawn between two angles (degrees, counter-clockwise from three o'clock), filled
// and outlined in one colour.
#pragma once

#include <QColor>
#include <QWidget>

namespace corvane::client {

class PieShape : public QWidget {
    Q_OBJECT
  public:
    explicit PieShape(QWidget* parent);

    int StartAngle = 0;
    int EndAngle = 90;
    void SetColor(const QColor& c);
    const QColor& Color() const { return color_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor color_ = Qt::black;
};

}  // namespace corvane::client
