// The About window TFAbout: client, server and system versions, and the program's error log,
// one line per report, oldest first, kept for the run of the program.
#pragma once

#include <QWidget>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QTimer;

namespace corvane::client {

class BackdropPicture;
class BitBtn;
class TForm1;

class TFAbout : public QWidget {
    Q_OBJECT
  public:
    explicit TFAbout(TForm1& main);
    void FormCreate();
    void FormShow();
    void FormClose();

    // A new log entry: the box shows it and the list keeps it.
    void AppendLogLine(const QString& line);

    void bShowErrorLogClick();
    void ComboBox1Change();
    void bCloseClick();
    void Timer1Timer();

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    BitBtn* bShowErrorLog = nullptr;
    BitBtn* bClose = nullptr;
    QTimer* Timer1 = nullptr;

    int32_t DesignHeight = 0;
    int32_t RollHeight = 0;
    BackdropPicture* Backdrop = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    TForm1& main_;
};

}  // namespace corvane::client
