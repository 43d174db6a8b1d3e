/*
 * Provides the Qt-backed UserDialogs and the switch Dialogs(), which returns either that
 * implementation or an object installed by SetDialogs. The real implementation is a function-local
 * static built on first use; an installed object is only pointed to, never owned or freed here.
 */
#include "cvclient/forms/user_dialogs.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>

namespace corvane::client {
namespace {

class QtDialogs final : public UserDialogs {
  public:
    void ShowMessage(QWidget* parent, const QString& text) override {
        QMessageBox::information(parent, QString(), text);
    }
    void ShowError(QWidget* parent, const QString& text) override {
        QMessageBox::critical(parent, QString(), text);
    }
    QString ChooseFileToOpen(QWidget* parent) override {
        return QFileDialog::getOpenFileName(parent);
    }
    // The caller's font changes only when the dialog is accepted.
    bool ChooseFont(QWidget* parent, QFont& font) override {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, parent);
        if (ok) font = chosen;
        return ok;
    }
    bool Ask(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon,
             bool withCancel) override {
        // withCancel adds a Cancel button; any result other than OK, including closing the box,
        // gives false.
        QMessageBox box(icon, caption, text,
                        withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                        parent);
        return box.exec() == QMessageBox::Ok;
    }
};

QtDialogs& RealDialogs() {
    static QtDialogs real;
    return real;
}

// While this is null, Dialogs() returns the real implementation.
UserDialogs* current = nullptr;

}  // namespace

UserDialogs& Dialogs() {
    return current ? *current : RealDialogs();
}

void SetDialogs(UserDialogs* dialogs) {
    current = dialogs;
}

}  // namespace corvane::client
