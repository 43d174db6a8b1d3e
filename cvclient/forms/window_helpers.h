// Helpers of the main window's layout operations: the backdrop picture of child windows and the
// switch through which every tool tip of the program passes.
#pragma once

#include <QLabel>
#include <QObject>

namespace corvane::client {

class TForm1;

// Lies behind all controls of a child window; pressing the left button on it drags the window.
class BackdropPicture : public QLabel {
    Q_OBJECT
  public:
    BackdropPicture(TForm1& main, QWidget* parent);

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    TForm1& main_;
};

// Frees a child window's backdrop, if it has one.
void ReleaseBackdrop(BackdropPicture*& backdrop);

// A window's outer rectangle made to fit the available area: no larger than it, and moved
// inside it as little as needed.
QRect FitOnScreen(const QRect& frame, const QRect& available);

// Installed on the application: a tool tip is shown only when the main window allows it.
class HintSwitch : public QObject {
    Q_OBJECT
  public:
    explicit HintSwitch(TForm1& main);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TForm1& main_;
};

}  // namespace corvane::client
