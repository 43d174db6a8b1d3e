// The handshake window THS: runs the link's handshake while a pie turns, and shows its progress.
// On the NT family a window timer drives it from the receive ring; on the other family it runs
// as a blocking loop that reads the port directly.
#pragma once

#include <QWidget>

#include "cvclient/link/handshake.h"

class QLabel;
class QTimer;

namespace corvane::client {

class BackdropPicture;
class BitBtn;
class PieShape;
class TForm1;

class THS : public QWidget {
    Q_OBJECT
  public:
    explicit THS(TForm1& main);
    void FormCreate();

    // 6 when the port could not be opened, otherwise 0.
    int StartHandshake();
    void HandshakeLoop();
    void Timer1Timer();
    void EndHandshake();
    void BitBtn1Click();
    // One step of the pie: both angles 10 degrees less, 0 or less becoming 360.
    void PieStep();
    // From StartHandshake until EndHandshake.
    bool Running() const { return running_; }
    link::Handshake::State HandshakeState() const { return handshake_.state(); }

    QLabel* Label1 = nullptr;
    PieShape* Pie1 = nullptr;
    BitBtn* BitBtn1 = nullptr;
    QTimer* Timer1 = nullptr;
    BackdropPicture* Backdrop = nullptr;
    // After HintDelayMs of waiting for the server, a line under the pie names the port and
    // the speed and what to check; the waiting goes on.
    QLabel* LabelHint = nullptr;
    QTimer* HintTimer = nullptr;
    int HintDelayMs = 10000;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void CompleteHandshake(bool timerMode);
    void SetLabel(const QString& text);
    link::HandshakeHooks Hooks();
    void StoreVersion();
    void ShowHint();
    void HideHint();

    TForm1& main_;
    bool running_ = false;
    link::LinkHandshakePort line_;
    link::Handshake handshake_{line_};
};

}  // namespace corvane::client
