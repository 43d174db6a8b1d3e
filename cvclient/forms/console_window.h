// The remote console window TFe: a black text pane for a traced program's output and an input
// line for the keys sent back. Created at start and shown by the trace command.
#pragma once

#include <QWidget>

class QAction;
class QGroupBox;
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

    QGroupBox* GroupBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* SAE = nullptr;
    QAction* SI = nullptr;

  protected:
    TForm1& main_;
};

}  // namespace corvane::client
