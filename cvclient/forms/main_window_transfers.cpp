// Transfers between the panels, the server self-update, and the progress window as the remote
// layer's transfer loops drive it.
#include <QLabel>
#include <QTreeWidget>

#include "cvclient/forms/bar_gauge.h"
#include "cvclient/forms/file_system_controls.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/progress_window.h"
#include "cvclient/remote/server_update.h"
#include "cvclient/remote/tree_copy.h"

namespace corvane::client {

// The session's local directory selection is rebuilt from the tree on each click and cleared
// first, so that an earlier click's directories do not travel again; a busy session ignores the
// click.
void TForm1::bbCopyClick() {
    if (Busy()) return;
    remote::Session& s = RemoteSession();
    s.LocalSelDirs.clear();
    for (const QString& dir : DirectoryListBox1->SelectedSubdirectories())
        s.LocalSelDirs.push_back(dir.toStdString());
    ShowTransferOutcome(remote::CopyToSer(s));
}

void TForm1::bbCopyFromClick() {
    if (Busy()) return;
    std::vector<remote::NodeId> nodes;
    // Every selected remote node becomes a NodeId. SelectDirsForDownload turns them into the
    // session's download selection before CopyFromSer reads it from that same session.
    for (QTreeWidgetItem* item : SDL->selectedItems()) nodes.push_back(remote::NodeId(item));
    remote::SelectDirsForDownload(RemoteSession(), nodes);
    ShowTransferOutcome(remote::CopyFromSer(RemoteSession()));
}

void TForm1::ShowTransferOutcome(int result) {
    // Only a batch that ran has an outcome; an empty selection leaves the status bar alone.
    if (result == 0)
        SetStatusText(QString::fromStdString(remote::OutcomeText(RemoteSession().LastTransfer)));
}

// While another operation runs, the call is refused with kRefusedBusy without reaching the
// session; otherwise the remote layer's result is returned unchanged.
int TForm1::UpdateSerFile(const QString& source, const QString& destination) {
    if (Busy()) return remote::kRefusedBusy;
    return remote::UpdateSerFile(RemoteSession(), source.toStdString(), destination.toStdString());
}

void TForm1::SetMultiFile(bool several) {
    Fsf->SetMultiFile(several);
}

void TForm1::SetBatchLabel(const std::string& text) {
    Fsf->Label2->setText(QString::fromStdString(text));
}

void TForm1::SetBatchGauge(int32_t progress, int32_t maximum) {
    Fsf->CGauge2->SetMaxValue(maximum);
    Fsf->CGauge2->SetProgress(progress);
}

// The name and the block count are stored before Fsf->BeginFile, which reads both to label the
// window and to set the file bar's maximum.
void TForm1::BeginFile(const std::string& fileName, int32_t blocksTotal) {
    Fsf->FileName = QString::fromStdString(fileName);
    Fsf->BlocksTotal = blocksTotal;
    Fsf->BeginFile();
}

// Only blocksDone is taken from the progress; the window reads the rate and the damaged-block
// count from the session itself.
void TForm1::ShowProgress(const remote::BlockProgress& progress) {
    Fsf->BlocksDone = progress.blocksDone;
    Fsf->ShowProgress();
}

void TForm1::FinishProgress() {
    Fsf->Finish();
}

void TForm1::ShowTransferError(const std::string& reportText) {
    Fsf->ShowError(QString::fromStdString(reportText));
}

}  // namespace corvane::client
