// The client's windows, created once in their fixed order and kept until the program ends.
#pragma once

#include <QString>
#include <memory>

#include "cvclient/forms/about_window.h"
#include "cvclient/forms/console_window.h"
#include "cvclient/forms/handshake_window.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/name_prompt.h"
#include "cvclient/forms/progress_window.h"
#include "cvclient/forms/settings_window.h"
#include "cvclient/forms/splash_window.h"

namespace corvane::client {

struct ClientForms {
    // Declared in creation order, so they are destroyed in the reverse order.
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TFsf> Fsf;
    std::unique_ptr<THS> HS;
    std::unique_ptr<TPs> Ps;
    std::unique_ptr<TIFN> IFN;
    std::unique_ptr<TFAbout> FAbout;
    std::unique_ptr<TFe> Fe;
    std::unique_ptr<TFpr> Fpr;
};

// Tahoma where the system has it, else the platform's sans-serif, at 8 points.
void ApplyProgramFont();

// Installs Qt's own Russian texts (qtbase_ru.qm in directory) for the standard buttons and
// dialogs. False when the file is missing or unreadable: they keep their English texts.
bool LoadStandardTranslations(const QString& directory);

// Creates every window; each one's creation handler runs as it is created (the settings window's
// loads the settings, searches the ports and may end the program: Form1->Terminated).
std::unique_ptr<ClientForms> CreateForms();

}  // namespace corvane::client
