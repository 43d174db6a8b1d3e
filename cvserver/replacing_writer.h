// Writes a file under a temporary name beside its target and renames it over the target only
// when the whole content is there, so an interrupted write never destroys the file it replaces.
// The temporary name is "." + target name + ".cvpart"; an abandoned one is removed.
#pragma once

#include <sys/types.h>

#include <string>

#include "cvserver/confined_fs.h"

namespace corvane::server {

std::string TemporaryName(const std::string& target);
bool IsTemporaryName(const std::string& name);
// Removes the temporaries that an interrupted server left on the drives (at start).
void RemoveStaleTemporaries(const DriveTable& drives);

class ReplacingWriter {
  public:
    ReplacingWriter() = default;
    ~ReplacingWriter() { Abandon(); }
    ReplacingWriter(const ReplacingWriter&) = delete;
    ReplacingWriter& operator=(const ReplacingWriter&) = delete;

    // Creates (or empties a stale) temporary file for target. Returns a result code: 42 when the
    // target is anything but a writable regular file (a directory, a read-only file, a link).
    // The new file gets mode, or the permissions of the file it replaces.
    int Begin(const DriveTable& drives, const Location& target, mode_t mode = 0666);
    bool Active() const { return file_.Valid(); }

    // Appends bytes; returns a result code.
    int Write(const void* bytes, size_t n);
    // Cuts the content back to length (a block sent again).
    int Truncate(off_t length);
    off_t Size() const { return size_; }

    // Flushes the content to the disk and puts it in place of the target. Result code.
    int Commit();
    // Removes the temporary file.
    void Abandon();

  private:
    Entry entry_;
    std::string temp_;
    platform::UniqueFd file_;
    off_t size_ = 0;
};

}  // namespace corvane::server
