/*
 * Sets the program's font and Qt's Russian standard texts, and builds all the windows in a fixed
 * order. Each window's pointer is handed to the main window right after the window is created.
 */
#include "cvclient/forms/client_forms.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTranslator>

namespace corvane::client {

void ApplyProgramFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        font.setFamily(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    QApplication::setFont(font);
}

bool LoadStandardTranslations(const QString& directory) {
    auto* translator = new QTranslator(qApp);
    // Kept only when both loading and installing succeed; otherwise it is deleted, so no unused
    // translator stays attached to the application.
    if (translator->load(QStringLiteral("qtbase_ru"), directory) &&
        QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

std::unique_ptr<ClientForms> CreateForms() {
    auto forms = std::make_unique<ClientForms>();
    forms->Form1 = std::make_unique<TForm1>();
    TForm1& main = *forms->Form1;
    forms->Fsf = std::make_unique<TFsf>(main);
    // The main window gets each window's pointer before that window's FormCreate runs, so the
    // handler can already reach it through the main window.
    main.Fsf = forms->Fsf.get();
    forms->HS = std::make_unique<THS>(main);
    main.HS = forms->HS.get();
    main.HS->FormCreate();
    forms->Ps = std::make_unique<TPs>(main);
    main.Ps = forms->Ps.get();
    main.Ps->FormCreate();
    forms->IFN = std::make_unique<TIFN>();
    main.IFN = forms->IFN.get();
    forms->FAbout = std::make_unique<TFAbout>(main);
    main.FAbout = forms->FAbout.get();
    main.FAbout->FormCreate();
    forms->Fe = std::make_unique<TFe>(main);
    main.Fe = forms->Fe.get();
    forms->Fpr = std::make_unique<TFpr>(main);
    main.Fpr = forms->Fpr.get();
    main.Fpr->FormCreate();
    // Runs last, after every window exists.
    main.ReportSettingsDamage();
    return forms;
}

}  // namespace corvane::client
