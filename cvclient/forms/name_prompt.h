// The name prompt TIFN: one line of prompt, one edit field. Enter accepts a name of 1 to 12
// characters (a DOS 8.3 name with its dot), Escape cancels.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

namespace corvane::client {

class TIFN : public QDialog {
    Q_OBJECT
  public:
    TIFN();

    void FormKeyPress(QChar key);
    void FormShow() { Closed = false; }
    void FormClose() { Closed = true; }

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QString ResultName;
    bool Accepted = false;
    bool Closed = true;

    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace corvane::client
