// A horizontal bar gauge: a white field filled from the left in the bar colour, the percentage
// done written in its middle (black on the field, white on the bar).
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

namespace corvane::client {

class BarGauge : public QWidget {
    Q_OBJECT
  public:
    explicit BarGauge(QWidget* parent);

    void SetMaxValue(int32_t value);
    void SetProgress(int32_t value);
    void SetForeColor(const QColor& color);
    int32_t MaxValue() const { return max_; }
    int32_t Progress() const { return progress_; }
    const QColor& ForeColor() const { return fore_; }
    // Percent of the range done, 0 for an empty range.
    int PercentDone() const;
    QString Text() const { return QString::number(PercentDone()) + QLatin1Char('%'); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int32_t max_ = 100;
    int32_t progress_ = 0;
    QColor fore_ = Qt::black;
};

}  // namespace corvane::client
