// The settings window TPs: COM port, speed and time-out, echo test, the server file paths and
// the flash-disk settings. Its controls hold most settings while the program runs; its creation
// loads them, searches the COM ports and hands port, speed and time-out to the main window.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace corvane::client {

class BackdropPicture;
class BitBtn;
class TForm1;

// The COM port names of the machine, in the system's order.
using PortSearchFn = std::function<QStringList()>;
// Replaces the port search (nullptr restores the platform's).
void SetPortSearch(PortSearchFn search);

class TPs : public QDialog {
    Q_OBJECT
  public:
    explicit TPs(TForm1& main);
    void FormCreate();

    bool LoadSettings();
    bool SaveSettings();
    bool SaveStartCount();
    bool EnumeratePorts();
    // Nothing (after an error box) when the text cannot be read as a number.
    std::optional<uint8_t> SelectedPortNumber();
    std::optional<int32_t> TimeoutFieldValue();

    void cbPortChange();
    // Typing in the port box: acted on once the text reaches the port's digit.
    void cbPortEdited(const QString& text);
    void cbBaudChange();
    void bbOpenClick();
    void bbEchoClick();
    void bBrowseClick();
    void bbUpdateClick();
    void bOKClick();
    void bCancelClick();

    std::array<int32_t, 5> BaudRates{};
    std::array<int32_t, 5> BaudTimeouts{};
    QString StoredComport;
    bool PortsPresent = false;
    QString ServerFilePath;
    BackdropPicture* Backdrop = nullptr;

    QGroupBox* GroupBox1 = nullptr;
    QComboBox* cbPort = nullptr;
    BitBtn* bbOpen = nullptr;
    QCheckBox* cbDisableEnum = nullptr;
    QLineEdit* eTimeout = nullptr;
    BitBtn* bbEcho = nullptr;
    QCheckBox* cbAutoOpen = nullptr;
    QComboBox* cbBaud = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* eServerFile = nullptr;
    QPushButton* bBrowse = nullptr;
    QLineEdit* eServerDest = nullptr;
    QCheckBox* cbDisableCache = nullptr;
    BitBtn* bbUpdate = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* eFlash1 = nullptr;
    QLineEdit* eFlash2 = nullptr;
    QLineEdit* eUtil = nullptr;
    QLineEdit* eProtect = nullptr;
    QLineEdit* eUnprotect = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QCheckBox* cbHints = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void CreatePortGroup();
    void CreateServerFileGroup();
    void CreateFlashGroup();
    void CreateButtons();
    // The number in text, or nothing after an error box.
    std::optional<int32_t> NumberOrError(const QString& text);
    void CloseWindow();

    TForm1& main_;
};

}  // namespace corvane::client
