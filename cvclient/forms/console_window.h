// The remote console window TFe: a black text pane for a traced program's output and an input
// line for the keys sent back. Created at start and shown by the trace command; while shown it
// polls the line every 40 ms and renders what came through the terminal model.
#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "cvclient/terminal/terminal_model.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTimer;

namespace corvane::client {

class TForm1;

class TFe : public QWidget {
    Q_OBJECT
  public:
    explicit TFe(TForm1& main);

    // Virtual key codes of the keys that go to the program as one byte each.
    enum Key {
        kBackspace = 8,
        kEnter = 13,
        kEscape = 27,
        kLeft = 37,
        kUp = 38,
        kRight = 39,
        kDown = 40
    };
    // SendKeys writes at most this many bytes at a time (its buffer keeps room for a terminator).
    static constexpr int kSendChunk = 1023;

    // Event handlers.
    void FormShow();
    void FormClose();
    void Timer1Timer();
    void Edit1KeyUp(int key);
    void N1Click();
    void N2Click();

    // Rendering and keys.
    void RenderChunk(const std::string& utf8);
    void ShowCaretStatus(int column, int line, int offset);
    void HandleKey(int key);
    // Sends text in Windows-1251 as the field holds it, in pieces of at most kSendChunk bytes.
    void SendKeys(const QString& text);
    void EndOfProgram();

    // Whether the program's output is still being polled (the running state).
    bool Running() const;
    // The status bar's two panels.
    QString PanelText(int panel) const;
    int PanelWidth(int panel) const;

    terminal::TerminalModel Model;
    int StatusFontSize = 0;

    QGroupBox* GroupBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* SAE = nullptr;
    QAction* SI = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TForm1& main_;

  private:
    // Brings the pane up to the model's lines, rewriting only from the first line that changed,
    // and puts the pane's caret where the model's is.
    void MirrorLines();
    void ShowCaretOfModel();

    std::vector<std::u32string> shown_;  // what the pane holds, line by line
};

}  // namespace corvane::client
