/*
 * Three linked widgets for browsing the local file system. The drive box hands its chosen root to
 * the directory list. The directory list rebuilds itself, then pushes its directory into the file
 * list and elides it into the label. Each directory entry keeps its full path under its own item
 * role, so double-clicking an entry reopens the list there.
 */
#include "cvclient/forms/file_system_controls.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace corvane::client {
namespace {
// Item data role that holds an entry's full path; the shown text is indented and is not a path.
constexpr int kPathRole = Qt::UserRole;
}

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {}

void FileListBox::SetDirectory(const QString& directory) {
    directory_ = directory;
    clear();
    const QDir dir(directory);
    // Filters by the one mask, "*" until SetMask changes it, and sorts by name without regard to
    // case.
    const auto names = dir.entryList({mask_}, QDir::Files | QDir::Hidden | QDir::System,
                                     QDir::Name | QDir::IgnoreCase);
    addItems(names);
}

void FileListBox::SetMask(const QString& mask) {
    mask_ = mask;
    // Lists the current directory again, so a new mask takes effect at once.
    SetDirectory(directory_);
}

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryListBox::OpenItem);
}

void DirectoryListBox::Link(FileListBox* files, QLabel* label) {
    files_ = files;
    label_ = label;
}

bool DirectoryListBox::SetDirectory(const QString& directory) {
    const QFileInfo info(directory);
    if (!info.isDir()) return false;
    // Normalised absolute path, so "/home/a/../b" becomes "/home/b" before it is split into
    // levels.
    directory_ = QDir::cleanPath(info.absoluteFilePath());
    clear();
    // The path from the root, one line per level, then the subdirectories one level deeper.
    QString path = QStringLiteral("/");
    const QStringList parts = directory_.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    auto add = [this](const QString& text, const QString& target, int depth) {
        // Two spaces per depth: "/" at 0, "home" at 2, "b" at 4, and b's subdirectories at 6.
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + text, this);
        item->setData(kPathRole, target);
    };
    add(path, path, 0);
    for (int i = 0; i < parts.size(); ++i) {
        // cleanPath removes the doubled slash of the first step: "/" + "/" + "home" gives "/home".
        path = QDir::cleanPath(path + QLatin1Char('/') + parts[i]);
        add(parts[i], path, i + 1);
    }
    // The current directory, the last path line, becomes the selected row.
    setCurrentRow(count() - 1);
    // Index of the first subdirectory line; SelectedSubdirectories starts here to skip the path
    // lines.
    firstSubdirectory_ = count();
    const QDir dir(directory_);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                            QDir::Name | QDir::IgnoreCase))
        add(sub, dir.filePath(sub), int(parts.size()) + 1);
    // The file list and label follow only after this list has been rebuilt.
    if (files_) files_->SetDirectory(directory_);
    if (label_)
        label_->setText(
            label_->fontMetrics().elidedText(directory_, Qt::ElideMiddle, label_->width()));
    return true;
}

QString DirectoryListBox::ItemPath(const QListWidgetItem* item) {
    return item ? item->data(kPathRole).toString() : QString();
}

QStringList DirectoryListBox::SelectedSubdirectories() const {
    QStringList out;
    for (int i = firstSubdirectory_; i < count(); ++i)
        if (item(i)->isSelected()) out << item(i)->data(kPathRole).toString();
    return out;
}

void DirectoryListBox::OpenItem(QListWidgetItem* item) {
    SetDirectory(ItemPath(item));
}

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
    addItem(QStringLiteral("/"));
    // Does nothing until Link has been called.
    connect(this, &QComboBox::activated, this, [this] {
        if (directories_) directories_->SetDirectory(currentText());
    });
}

QChar DriveComboBox::Drive() const {
    return currentText().isEmpty() ? QChar() : currentText().front();
}

bool DriveComboBox::SetDrive(QChar letter) {
    for (int i = 0; i < count(); ++i)
        if (itemText(i).startsWith(letter)) {
            setCurrentIndex(i);
            return true;
        }
    return false;
}

}  // namespace corvane::client
