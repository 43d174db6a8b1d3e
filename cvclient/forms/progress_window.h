// The transfer progress window TFsf: the file being copied, its blocks, the speed and the batch,
// with a cancel button. Created at start and shown by the transfers.
#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QProgressBar;
class QTimer;

namespace corvane::client {

class BitBtn;
class TForm1;

class TFsf : public QWidget {
    Q_OBJECT
  public:
    explicit TFsf(TForm1& main);

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* CGauge1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QProgressBar* CGauge2 = nullptr;
    BitBtn* BitBtn1 = nullptr;
    QTimer* Timer1 = nullptr;

  protected:
    TForm1& main_;
};

}  // namespace corvane::client
