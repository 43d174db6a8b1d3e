// The splash window TFpr: the logo for one second at start, while the main window is hidden.
// On the NT family the logo's fuchsia corners are see-through.
#pragma once

#include <QWidget>
#include <cstdint>

class QLabel;
class QTimer;

namespace corvane::client {

class TForm1;

class TFpr : public QWidget {
    Q_OBJECT
  public:
    explicit TFpr(TForm1& main);
    void FormCreate();

    // The main window's trigger: the splash is shown at the timer's first tick.
    void Start();
    void WaitForShow();
    void WaitForClose();

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QTimer* Timer1 = nullptr;
    bool SplashPending = false;
    int32_t SplashMode = 0;

  private:
    void Timer1Timer();

    TForm1& main_;
    void (TFpr::*handler_)() = &TFpr::WaitForShow;
};

}  // namespace corvane::client
