// A push button with a glyph beside its caption, the caption wrapped onto several lines when it
// does not fit; the glyph sits Margin pixels from the left edge.
#pragma once

#include <QPixmap>
#include <QPushButton>

namespace corvane::client {

class BitBtn : public QPushButton {
    Q_OBJECT
  public:
    explicit BitBtn(QWidget* parent);

    void SetGlyph(const QPixmap& glyph);
    const QPixmap& Glyph() const { return glyph_; }
    void SetMargin(int margin);
    int Margin() const { return margin_; }
    void SetWordWrap(bool on);
    bool WordWrap() const { return wordWrap_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap glyph_;
    int margin_ = -1;  // -1: glyph and caption centred together
    bool wordWrap_ = false;
};

}  // namespace corvane::client
