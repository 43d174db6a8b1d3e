/*
 * Runs the update dialog modally; returns 1 only when it cannot start.
 */
#include "update/update_app.h"

#include "update/update_dlg.h"

namespace corvane::update {

int CUpdateApp::Run() {
    CUpdateDlg dialog;
    if (!dialog.InitDialog()) return 1;
    dialog.exec();
    return 0;
}

}  // namespace corvane::update
