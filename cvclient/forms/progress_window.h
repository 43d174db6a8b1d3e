// The transfer progress window TFsf: the file being copied, its blocks, the speed or the count
// of damaged blocks, and the batch, with a cancel button. Shown by the transfers, it fades out
// when a file is done (on the NT family) or is hidden after a second.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

class QGroupBox;
class QLabel;
class QTimer;

namespace corvane::client {

class BackdropPicture;
class BarGauge;
class BitBtn;
class TForm1;

class TFsf : public QWidget {
    Q_OBJECT
  public:
    explicit TFsf(TForm1& main);

    void SetMultiFile(bool several);
    void BeginFile();
    // Shows BlocksDone and the rate, then lets pending events through (the cancel acts here).
    void ShowProgress();
    void Finish();
    // Label1 shows the text that the error report returned.
    void ShowError(const QString& reportText);
    void BitBtn1Click();
    void GoOff();

    int32_t BlocksDone = 0;
    int32_t BlocksTotal = 0;
    QString FileName;
    int32_t FadeLevel = 255;
    int FullHeight = 0;
    int ButtonTop = 0;
    BackdropPicture* Backdrop = nullptr;

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    BarGauge* CGauge1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    BarGauge* CGauge2 = nullptr;
    BitBtn* BitBtn1 = nullptr;
    QTimer* Timer1 = nullptr;

  protected:
    TForm1& main_;

  private:
    void FormCreate();
};

}  // namespace corvane::client
