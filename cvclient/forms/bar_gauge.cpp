/*
 * Each setter stores a value and schedules a repaint. paintEvent derives both the bar width and
 * the caption from PercentDone, so the two agree.
 */
#include "cvclient/forms/bar_gauge.h"

#include <QPainter>
#include <algorithm>

namespace corvane::client {

BarGauge::BarGauge(QWidget* parent) : QWidget(parent) {}

void BarGauge::SetMaxValue(int32_t value) {
    max_ = value;
    update();
}

void BarGauge::SetProgress(int32_t value) {
    progress_ = value;
    update();
}

void BarGauge::SetForeColor(const QColor& color) {
    fore_ = color;
    update();
}

int BarGauge::PercentDone() const {
    if (max_ <= 0) return 0;
    // Progress is clamped into 0..max and widened to 64 bits, so multiplying by 100 cannot
    // overflow. With max 200, progress 50 gives 25 and progress 300 gives 100.
    const int64_t done = std::clamp<int64_t>(progress_, 0, max_);
    return int(done * 100 / max_);
}

void BarGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    const QRect field = rect().adjusted(1, 1, -1, -1);
    p.fillRect(field, Qt::white);
    // Integer division rounds down: a 100-pixel field at 37% gets a 37-pixel bar.
    const int filled = field.width() * PercentDone() / 100;
    const QRect bar(field.left(), field.top(), filled, field.height());
    p.fillRect(bar, fore_);
    p.setPen(Qt::black);
    p.drawRect(frame);
    // The text is black on the field and white where the bar lies under it.
    p.setFont(font());
    p.drawText(field, Qt::AlignCenter, Text());
    p.setClipRect(bar);
    p.setPen(Qt::white);
    p.drawText(field, Qt::AlignCenter, Text());
}

}  // namespace corvane::client
