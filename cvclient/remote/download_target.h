// The local end of a download: the blocks go to a temporary file beside the target, which takes
// the target's place only when the whole file has arrived and reached the disk. An existing
// file is never emptied or cut short by a download that does not complete.
#pragma once

#include <cstddef>
#include <string>

namespace corvane::remote {

class DownloadTarget {
  public:
    explicit DownloadTarget(std::string path);
    ~DownloadTarget();  // an unfinished file is kept as Keep() keeps it
    DownloadTarget(const DownloadTarget&) = delete;
    DownloadTarget& operator=(const DownloadTarget&) = delete;

    // Creates the temporary file. Result code: 0, or 60 when it cannot be made.
    int Open();
    // Appends bytes; false when they did not all reach the file.
    bool Write(const void* bytes, size_t n);
    // Flushes, closes and renames over the target. Result code: 0, or 60 with the old file
    // untouched (the temporary one is then kept as Keep() keeps it).
    int Commit();
    // Keeps what arrived: under the target's name when no file of that name exists, otherwise
    // under PartialPath(); returns the path it now has (empty when nothing was open).
    std::string Keep();

    // Where the blocks of an incomplete download stay when the target already existed.
    static std::string PartialPath(const std::string& path);

  private:
    std::string path_;
    std::string temp_;
    int fd_ = -1;
};

}  // namespace corvane::remote
