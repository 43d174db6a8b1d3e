/*
 * Carries out the write requests on the drives, and most follow one path. Names resolve to
 * Locations, the drive is checked as writable, and OpenEntry turns the Location into an Entry: a
 * directory descriptor plus the final name. The *at system calls then act on that pair. Each
 * request answers with a result code, and errno values pass through ResultFromErrno. Renaming and
 * deleting a directory also adjust the table's current directory so that it names the same
 * directory afterwards. Copies stream through a ReplacingWriter begun on the destination and
 * finished by Commit.
 */
#include "cvserver/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "cvserver/confined_fs.h"
#include "cvserver/replacing_writer.h"
#include "protocol/result_codes.h"

namespace corvane::server {
namespace {

std::optional<std::pair<std::string_view, std::string_view>> SplitPair(std::string_view payload) {
    const size_t semi = payload.find(';');
    // Both halves must be non-empty, so "a", ";b" and "a;" are refused. Only the first semicolon
    // splits: "a;b;c" gives "a" and "b;c".
    if (semi == std::string_view::npos || semi == 0 || semi + 1 == payload.size())
        return std::nullopt;
    return std::make_pair(payload.substr(0, semi), payload.substr(semi + 1));
}

bool IsBareName(std::string_view name) {
    // A bare name is one step with no separator or drive colon, and not a dot step.
    return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos && name != "." &&
           name != "..";
}

// The place a directory command means (see RenameEntry).
int DirectoryTarget(const DriveTable& drives, std::string_view name, Location& out) {
    const Location& cwd = drives.Cwd();
    // With current directory C:\DOS\UTIL, the name "UTIL" means that directory itself, not
    // C:\DOS\UTIL\UTIL.
    if (IsBareName(name) && !cwd.parts.empty() && cwd.parts.back() == name) {
        out = cwd;
        return rc::kOk;
    }
    return drives.Resolve(name, out);
}

// What the entry itself is, links not followed.
int EntryStat(const Entry& e, struct stat& st) {
    return fstatat(e.dir.Get(), e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
               ? rc::kOk
               : ResultFromErrno(errno);
}

bool StartsWith(const Location& whole, const Location& prefix) {
    // A match must cover whole steps on the same drive; a drive root is a prefix of every place on
    // that drive.
    if (whole.drive != prefix.drive || whole.parts.size() < prefix.parts.size()) return false;
    for (size_t i = 0; i < prefix.parts.size(); ++i)
        if (whole.parts[i] != prefix.parts[i]) return false;
    return true;
}

// Keeps the current directory pointing at the same directory after from was renamed to to.
void FollowRename(DriveTable& drives, const Location& from, const Location& to) {
    Location cwd = drives.Cwd();
    if (!StartsWith(cwd, from)) return;
    Location moved = to;
    // With current directory [A,B,C], from [A,B] and to [A,X], the current directory becomes
    // [A,X,C].
    moved.parts.insert(moved.parts.end(), cwd.parts.begin() + std::ptrdiff_t(from.parts.size()),
                       cwd.parts.end());
    drives.SetCwd(std::move(moved));
}

// Renames without replacing anything. Result code.
int RenameNoReplace(const Entry& from, const Entry& to) {
    if (renameat2(from.dir.Get(), from.name.c_str(), to.dir.Get(), to.name.c_str(),
                  RENAME_NOREPLACE) == 0)
        return rc::kOk;
    // EINVAL is taken to mean the flag is not supported, and the code falls back; any other error
    // is reported as it is.
    if (errno != EINVAL) return ResultFromErrno(errno);
    // File systems without the flag: test, then rename.
    struct stat st {};
    // Any existing entry counts as taken, even a dangling link, since links are not followed.
    if (fstatat(to.dir.Get(), to.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return rc::kForbidden;
    return renameat(from.dir.Get(), from.name.c_str(), to.dir.Get(), to.name.c_str()) == 0
               ? rc::kOk
               : ResultFromErrno(errno);
}

int CopyFile(const DriveTable& drives, const Location& from, const Location& to) {
    platform::UniqueFd in(OpenAt(drives, from, O_RDONLY));
    // A failed OpenAt is taken to hold the negated errno, which Release hands back.
    if (!in.Valid()) return ResultFromErrno(-in.Release());
    struct stat st {};
    if (fstat(in.Get(), &st) != 0) return ResultFromErrno(errno);
    ReplacingWriter out;
    // The source's permission bits, including setuid, setgid and sticky, are carried over to the
    // new file.
    if (int r = out.Begin(drives, to, st.st_mode & 07777)) return r;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(in.Get(), buf, sizeof buf);
        // An interrupted read is retried. Any other failure returns before Commit is reached.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ResultFromErrno(errno);
        if (n == 0) break;
        if (int r = out.Write(buf, size_t(n))) return r;
    }
    return out.Commit();
}

// Locates the entry a write request names (a directory request resolves as directories do),
// checks its drive is writable and opens it below the drive.
int OpenWritable(DriveTable& drives, std::string_view name, bool directory, Location& where,
                 Entry& e) {
    // An empty name would resolve to the current directory itself, so it is refused first.
    if (name.empty()) return rc::kBadParameters;
    if (int r = directory ? DirectoryTarget(drives, name, where) : drives.Resolve(name, where))
        return r;
    if (int r = CheckWritable(drives, where)) return r;
    return OpenEntry(drives, where, e);
}

}  // namespace

Answer RenameEntry(DriveTable& drives, std::string_view payload, bool directory) {
    const auto names = SplitPair(payload);
    if (!names) return Answer::Code(rc::kBadParameters);
    Location from;
    int r = directory ? DirectoryTarget(drives, names->first, from)
                      : drives.Resolve(names->first, from);
    if (r) return Answer::Code(r);
    // The new name continues from the directory that holds the old one.
    Location beside = from;
    // The new name resolves from the directory that holds old. "C:\A\OLD;NEW" gives C:\A\NEW,
    // while a new name with a drive letter or a leading slash starts from that root.
    if (!beside.parts.empty()) beside.parts.pop_back();
    Location to;
    if ((r = drives.Resolve(names->second, beside, to))) return Answer::Code(r);
    // Moving to another drive, or renaming onto a drive root, is refused.
    if (to.drive != from.drive || to.parts.empty()) return Answer::Code(rc::kForbidden);
    if ((r = CheckWritable(drives, from))) return Answer::Code(r);

    // A link is renamed itself, as what it leads to (a directory listing shows it so).
    struct stat st {};
    if ((r = StatAt(drives, from, st))) return Answer::Code(r);
    if (S_ISDIR(st.st_mode) != directory) return Answer::Code(rc::kForbidden);
    Entry a, b;
    if ((r = OpenEntry(drives, from, a)) || (r = OpenEntry(drives, to, b))) return Answer::Code(r);
    if ((r = RenameNoReplace(a, b))) return Answer::Code(r);
    FollowRename(drives, from, to);
    return Answer::Code(rc::kOk);
}

Answer CreateEntry(DriveTable& drives, std::string_view name) {
    Location where;
    Entry e;
    if (int r = OpenWritable(drives, name, false, where, e)) return Answer::Code(r);
    // O_EXCL and mkdirat both fail on a name already in use. O_NOFOLLOW keeps a link at that name
    // from being followed.
    if (e.name.find('.') != std::string::npos) {
        const int fd = openat(e.dir.Get(), e.name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return Answer::Code(ResultFromErrno(errno));
        // The descriptor is closed at once, so the new file stays empty.
        close(fd);
    } else if (mkdirat(e.dir.Get(), e.name.c_str(), 0777) != 0) {
        return Answer::Code(ResultFromErrno(errno));
    }
    return Answer::Code(rc::kOk);
}

Answer DeleteDirectory(DriveTable& drives, std::string_view name) {
    Location where;
    Entry e;
    if (int r = OpenWritable(drives, name, true, where, e)) return Answer::Code(r);
    if (unlinkat(e.dir.Get(), e.name.c_str(), AT_REMOVEDIR) != 0)
        return Answer::Code(errno == ENOTDIR ? rc::kForbidden : ResultFromErrno(errno));
    // Only an empty directory can be removed, so the current directory can only have been the
    // removed one itself; it moves up one step.
    if (StartsWith(drives.Cwd(), where)) {
        Location parent = where;
        parent.parts.pop_back();
        drives.SetCwd(std::move(parent));
    }
    return Answer::Code(rc::kOk);
}

Answer DeleteFile(DriveTable& drives, std::string_view name) {
    Location where;
    Entry e;
    if (int r = OpenWritable(drives, name, false, where, e)) return Answer::Code(r);
    struct stat st {};
    // Links are not followed, so a link to a directory or to a read-only file is removed as a
    // link.
    if (int r = EntryStat(e, st)) return Answer::Code(r);
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && ReadOnlyMode(st.st_mode)))
        return Answer::Code(rc::kForbidden);
    if (unlinkat(e.dir.Get(), e.name.c_str(), 0) != 0) return Answer::Code(ResultFromErrno(errno));
    return Answer::Code(rc::kOk);
}

Answer Paste(DriveTable& drives, std::string_view payload, bool cut) {
    const auto names = SplitPair(payload);
    if (!names) return Answer::Code(rc::kBadParameters);
    Location from, to;
    if (int r = drives.Resolve(names->first, from)) return Answer::Code(r);
    if (int r = drives.Resolve(names->second, to)) return Answer::Code(r);
    // Both requests write to the destination's drive. A move also removes the source, so the
    // source's drive must be writable too.
    if (int r = CheckWritable(drives, to)) return Answer::Code(r);
    if (cut)
        if (int r = CheckWritable(drives, from)) return Answer::Code(r);

    struct stat src {
    }, dst{};
    if (int r = StatAt(drives, from, src)) return Answer::Code(r);
    // Directories and other sources that are not regular files are refused.
    if (!S_ISREG(src.st_mode)) return Answer::Code(rc::kForbidden);
    // A missing destination is fine, as the paste creates it. Any other stat failure ends the
    // request.
    const int d = StatAt(drives, to, dst);
    if (d == rc::kOk) {
        if (!S_ISREG(dst.st_mode) || ReadOnlyMode(dst.st_mode)) return Answer::Code(rc::kForbidden);
        // The same file: a copy onto itself is refused, a move onto itself has nothing to do.
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)
            return Answer::Code(cut ? rc::kOk : rc::kForbidden);
    } else if (d != rc::kNoSuchFile) {
        return Answer::Code(d);
    }
    if (!cut) return Answer::Code(CopyFile(drives, from, to));

    Entry a, b;
    if (int r = OpenEntry(drives, from, a)) return Answer::Code(r);
    if (int r = OpenEntry(drives, to, b)) return Answer::Code(r);
    // Unlike RenameEntry, this rename replaces an existing destination.
    if (renameat(a.dir.Get(), a.name.c_str(), b.dir.Get(), b.name.c_str()) == 0)
        return Answer::Code(rc::kOk);
    if (errno != EXDEV) return Answer::Code(ResultFromErrno(errno));
    // Drives on different file systems.
    if (int r = CopyFile(drives, from, to)) return Answer::Code(r);
    // After a copy across file systems the source is unlinked; if that fails, the copy stays and
    // the error is returned.
    return Answer::Code(unlinkat(a.dir.Get(), a.name.c_str(), 0) == 0 ? rc::kOk
                                                                      : ResultFromErrno(errno));
}

Answer ReplaceServerFile(DriveTable& drives, std::string_view payload) {
    const auto names = SplitPair(payload);
    // Both names must be bare, so source and destination lie in the current directory.
    if (!names || !IsBareName(names->first) || !IsBareName(names->second))
        return Answer::Code(rc::kBadParameters);
    Location from, to;
    if (int r = drives.Resolve(names->first, from)) return Answer::Code(r);
    if (int r = drives.Resolve(names->second, to)) return Answer::Code(r);
    if (int r = CheckWritable(drives, to)) return Answer::Code(r);
    Entry a, b;
    if (int r = OpenEntry(drives, from, a)) return Answer::Code(r);
    if (int r = OpenEntry(drives, to, b)) return Answer::Code(r);
    struct stat st {};
    if (int r = EntryStat(a, st)) return Answer::Code(r);
    if (!S_ISREG(st.st_mode)) return Answer::Code(rc::kForbidden);
    struct stat old {};
    // When name exists it must be a regular file, and its permission bits go onto target before
    // the rename. A missing name is simply created by the rename and keeps target's own bits.
    if (fstatat(b.dir.Get(), b.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(old.st_mode)) return Answer::Code(rc::kForbidden);
        // O_NOFOLLOW keeps the mode change off anything a link at the target name leads to.
        const int fd = openat(a.dir.Get(), a.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            fchmod(fd, old.st_mode & 07777);
            close(fd);
        }
    }
    if (renameat(a.dir.Get(), a.name.c_str(), b.dir.Get(), b.name.c_str()) != 0)
        return Answer::Code(ResultFromErrno(errno));
    return Answer::Code(rc::kOk);
}

}  // namespace corvane::server
