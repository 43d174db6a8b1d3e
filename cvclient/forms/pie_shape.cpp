/*
 * Paints a filled pie segment between the public StartAngle and EndAngle; SetColor repaints it.
 */
#include "cvclient/forms/pie_shape.h"

#include <QPainter>

namespace corvane::client {

PieShape::PieShape(QWidget* parent) : QWidget(parent) {}

void PieShape::SetColor(const QColor& c) {
    color_ = c;
    update();
}

void PieShape::paintEvent(QPaintEvent*) {
    // The span wraps into 0 to 359, so start 350 and end 10 give 20; angles a nonzero multiple of
    // 360 apart draw a full circle.
    int span = ((EndAngle - StartAngle) % 360 + 360) % 360;
    if (span == 0 && EndAngle != StartAngle) span = 360;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(color_);
    p.setBrush(color_);
    p.drawPie(rect().adjusted(1, 1, -1, -1), StartAngle * 16, span * 16);
}

}  // namespace corvane::client
