// cvclient: the serial remote-link client. Creates its windows once, in order, and runs until
// the main window closes. An exception that escapes, from start-up or from any event handler,
// is shown in an error box and the program ends with exit code 0.
#include <QApplication>
#include <QLibraryInfo>
#include <exception>

#include "corvane_version.h"
#include "cvclient/forms/client_forms.h"
#include "cvclient/forms/user_dialogs.h"

namespace {

const char kHelp[] =
    "Usage: cvclient\n"
    "  or:  cvclient --help | --version\n"
    "\n"
    "The serial remote-link client: browses the drives of a board that runs cvserver,\n"
    "copies files both ways and runs programs there, over the serial port chosen in its\n"
    "settings window (COM1 to COM4). See cvclient(1).\n";

void ShowEscapedException() {
    QString text;
    try {
        throw;
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        // Not one of ours: shown with an empty message.
    }
    corvane::client::Dialogs().ShowError(nullptr, text);
}

class ClientApplication final : public QApplication {
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            ShowEscapedException();
            QCoreApplication::exit(0);
            return true;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane::client;
    // Answered before Qt starts, so that they need no display.
    if (corvane::AnswerInfoOption(argc, argv, "cvclient", kHelp)) return 0;
    ClientApplication app(argc, argv);
    // The program ends when its main window closes, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);
    try {
        ApplyProgramFont();
        // Without the file the standard buttons stay English; the program works the same.
        LoadStandardTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        const auto forms = CreateForms();
        if (forms->Form1->Terminated) return 0;
        forms->Form1->show();
        QApplication::exec();
    } catch (...) {
        ShowEscapedException();
    }
    return 0;
}
