// The update shell's only window: FTP server address and credentials, the update log with its
// status line and progress bar, and the buttons that start a run, show the maker, or leave.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <functional>

#include "update/update_run.h"
#include "update/update_view.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace corvane::update {

class CUpdateDlg : public QDialog, private UpdateView {
    Q_OBJECT

  public:
    // Shows a modal message box; tests replace it so that no box is left waiting.
    using MessageBoxHook = std::function<void(QWidget* parent, QMessageBox::Icon icon,
                                              const QString& caption, const QString& text)>;
    static void SetMessageBoxHook(MessageBoxHook hook);

    explicit CUpdateDlg(QWidget* parent = nullptr);

    // Icons, banner and the header of the update information file. False, after the error
    // box, when the file cannot be opened: the program then ends.
    bool InitDialog();
    // The Update button and the Enter key. Refused while a run is going on.
    void OnUpdate();
    void OnAbout();
    bool IsRunning() const { return running_; }
    // Tests shorten the network waits.
    void SetWaitBound(int ms) { settings_.waitBoundMs = ms; }

    // Enter starts a run instead of closing the dialog.
    void accept() override;
    // Esc, Exit and the close box; not while a run is going on.
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void LogLine(const std::string& text) override;
    void SetStatus(const std::string& text) override;
    void SetCaption(const std::string& text) override;
    void ShowMessage(MessageKind kind, const std::string& caption,
                     const std::string& text) override;
    void Repaint() override;
    void Idle() override;
    void SetProgressRange(uint64_t size) override;
    void SetProgressPosition(uint64_t position) override;
    void SetProgressComplete() override;

    void ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text);
    void SetButtonsEnabled(bool enabled);
    QRect Dlu(int x, int y, int w, int h) const;

    QLineEdit* remoteIp_ = nullptr;
    QLineEdit* userName_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QListWidget* log_ = nullptr;
    QPushButton* update_ = nullptr;
    QPushButton* exit_ = nullptr;
    QPushButton* about_ = nullptr;
    int baseX_ = 6;
    int baseY_ = 13;
    // Large files are shown in steps of 2^scale bytes so that the bar's int range holds them.
    int progressScale_ = 0;
    bool running_ = false;
    RunSettings settings_;
};

}  // namespace corvane::update
