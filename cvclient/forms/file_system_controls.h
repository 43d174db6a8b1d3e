// The local file-system controls of the left panel, as the platform's drive box, directory list
// and file list behave: linked so that a drive leads the directory list, and the directory list
// leads the file list and its label.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>

class QLabel;

namespace corvane::client {

class FileListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit FileListBox(QWidget* parent);

    const QString& Directory() const { return directory_; }
    // Lists the files of directory (hidden ones too) that match the mask.
    void SetDirectory(const QString& directory);
    void SetMask(const QString& mask);

  private:
    QString directory_;
    QString mask_ = QStringLiteral("*");
};

class DirectoryListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit DirectoryListBox(QWidget* parent);

    void Link(FileListBox* files, QLabel* label);
    const QString& Directory() const { return directory_; }
    // Shows the path from the root down to directory, then directory's subdirectories; false
    // (nothing changed) when it is not a directory.
    bool SetDirectory(const QString& directory);
    // The directory an entry stands for.
    static QString ItemPath(const QListWidgetItem* item);
    // The selected subdirectories of the current directory (not the lines of its path), in
    // full.
    QStringList SelectedSubdirectories() const;

  private:
    void OpenItem(QListWidgetItem* item);

    QString directory_;
    int firstSubdirectory_ = 0;
    FileListBox* files_ = nullptr;
    QLabel* label_ = nullptr;
};

// The local drives: the file system has one root.
class DriveComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit DriveComboBox(QWidget* parent);

    void Link(DirectoryListBox* directories) { directories_ = directories; }
    QChar Drive() const;
    // Selects the drive whose name starts with letter; false when there is none.
    bool SetDrive(QChar letter);

  private:
    DirectoryListBox* directories_ = nullptr;
};

}  // namespace corvane::client
