// What the client's window tests share: answers for the dialogs, a private registry and device
// directory per test, and typed access to the stored settings.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cvclient/forms/client_forms.h"
#include "cvclient/forms/user_dialogs.h"
#include "platform/registry/hive.h"

namespace corvane::client::testing {

// Records every box instead of showing it; the file dialog answers with FileToOpen.
class RecordingDialogs final : public UserDialogs {
  public:
    void ShowMessage(QWidget*, const QString& text) override { Messages << text; }
    void ShowError(QWidget*, const QString& text) override { Errors << text; }
    QString ChooseFileToOpen(QWidget*) override { return FileToOpen; }
    // The font dialog answers with FontToChoose when it is set, else as cancelled.
    bool ChooseFont(QWidget*, QFont& font) override {
        ++FontDialogs;
        if (!FontToChoose) return false;
        font = *FontToChoose;
        return true;
    }
    bool Ask(QWidget*, const QString& text, const QString& caption, QMessageBox::Icon icon,
             bool withCancel) override {
        Asked << caption + QStringLiteral(" | ") + text;
        AskedIcons << icon;
        return !withCancel || AskAnswer;
    }

    QStringList Messages;
    QStringList Errors;
    QString FileToOpen;
    std::optional<QFont> FontToChoose;
    int FontDialogs = 0;
    // Boxes with a caption, as "caption | text", and the answer to those with Cancel.
    QStringList Asked;
    QList<QMessageBox::Icon> AskedIcons;
    bool AskAnswer = true;
};

// A private registry file and device directory, the NT family unless asked otherwise, and the
// recording dialogs; everything is put back when it ends.
class TestEnvironment {
  public:
    explicit TestEnvironment(bool ntFamily = true);
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    QString RegistryPath() const;
    QString Dir() const { return dir_.path(); }
    RecordingDialogs Dialogs;

    // The port search answers with these names (counted in PortSearches).
    void SetPorts(const QStringList& names);
    int PortSearches = 0;

    // The client's key: create it with values, read them back.
    void Store(const std::string& name, const platform::RegistryValue& value);
    bool KeyExists() const;
    std::optional<platform::RegistryValue> Stored(const std::string& name) const;
    std::vector<std::string> StoredNames() const;

  private:
    // COM1 to COM4 lead to devices that do not exist unless a test line takes one over.
    void LinkMissingPorts();

    QTemporaryDir dir_;
    QStringList ports_;
};

inline platform::RegistryValue Text(const std::string& s) {
    return platform::RegistryValue::Text(s);
}
inline platform::RegistryValue Dword(uint32_t v) {
    return platform::RegistryValue::Dword(v);
}

// Shows the main window without its splash and waits until it is on the screen.
bool ShowMain(ClientForms& forms);

// Empty when each bottom button lies under its own panel, inside its edges, without overlap:
// "Обновить лист" at the outer side, "Копировать" by the splitter. Else what is wrong.
QString BottomButtonsMisplaced(const TForm1& m);

}  // namespace corvane::client::testing
