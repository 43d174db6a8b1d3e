// The local panel: the selection that uploads work on, opening a local file with its program,
// and re-reading the directory.
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/file_system_controls.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/panel_views.h"
#include "cvclient/remote/upload.h"
#include "platform/shell/open_file.h"
#include "platform/shell/spawn.h"

namespace corvane::client {

void TForm1::ConnectLocalPanel() {
    new ClickNotifier(FileListBox1, [this] { FileListBox1Click(); });
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this, &TForm1::FileListBox1DblClick);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
}

void TForm1::FileListBox1Click() {
    // A running upload keeps the selection it started with.
    if (Busy()) return;
    remote::SelectForUpload(RemoteSession(), FileListBox1->Directory().toStdString(),
                            SelectedTexts(FileListBox1));
}

void TForm1::FileListBox1DblClick() {
    const QListWidgetItem* item = FileListBox1->currentItem();
    if (!item) return;
    const std::string path = QDir(FileListBox1->Directory()).filePath(item->text()).toStdString();
    auto program = platform::FindAssociatedProgram(path);
    if (!program) {
        SetStatusText(QStringLiteral(
            "Не найдена программа, открывающая файлы данного типа!. Открываю notepad-ом."));
        program = platform::FindTextEditor(path);
    }
    std::string error;
    if (!program || !platform::StartDetached(*program, error))
        SetStatusText(QStringLiteral("Ошибочка вышла :-("));
}

void TForm1::BitBtn5Click() {
    // The directory list re-reads its directory and leads the file list to do the same.
    DirectoryListBox1->SetDirectory(DirectoryListBox1->Directory());
}

void TForm1::SetLocalSelectionText(const std::string& text) {
    Edit1->setText(QString::fromStdString(text));
}

std::string TForm1::LocalDirectory() const {
    return FileListBox1->Directory().toStdString();
}

void TForm1::RefreshLocalFiles() {
    // Directories that a download made show in the directory list as well.
    const QString dir = FileListBox1->Directory();
    if (!DirectoryListBox1->SetDirectory(dir)) FileListBox1->SetDirectory(dir);
}

}  // namespace corvane::client
