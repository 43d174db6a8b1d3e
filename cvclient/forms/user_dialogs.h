// The one way the client's windows ask the user something: message boxes and the file dialog.
// Tests install their own answers, so nothing modal is ever left hanging.
#pragma once

#include <QFont>
#include <QMessageBox>
#include <QString>

class QWidget;

namespace corvane::client {

class UserDialogs {
  public:
    virtual ~UserDialogs() = default;
    // An information box with an OK button.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // An error box (the platform's standard display of a failure).
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    // A file-open dialog without filter; empty when cancelled.
    virtual QString ChooseFileToOpen(QWidget* parent) = 0;
    // The font dialog starting at font; false when cancelled, else font holds the choice.
    virtual bool ChooseFont(QWidget* parent, QFont& font) = 0;
    // A box with a caption and an icon, with OK alone or OK and Cancel; true for OK.
    virtual bool Ask(QWidget* parent, const QString& text, const QString& caption,
                     QMessageBox::Icon icon, bool withCancel) = 0;
};

// The dialogs in force: the real ones unless a test installed others.
UserDialogs& Dialogs();
// Installs dialogs (nullptr restores the real ones); the caller keeps ownership.
void SetDialogs(UserDialogs* dialogs);

}  // namespace corvane::client
