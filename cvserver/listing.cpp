/*
 * Builds the listing answer for the current directory. It reads the directory through a descriptor
 * confined to the drive and keeps either directories or regular files, judging links by their
 * targets on the drive. It adds the READONLY marker where needed, then sorts the records and joins
 * them. Too many records gives an empty answer with rc::kNoMemory.
 */
#include "cvserver/listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cvserver/confined_fs.h"
#include "protocol/code_pages.h"
#include "protocol/frame_codec.h"
#include "protocol/listing_record.h"
#include "protocol/result_codes.h"

namespace corvane::server {
namespace {

struct Record {
    std::string wireName;
    uint32_t size;
};

}  // namespace

Answer ListCurrentDirectory(const DriveTable& drives, ListingKind kind) {
    const Location& cwd = drives.Cwd();
    const int fd = OpenAt(drives, cwd, O_RDONLY | O_DIRECTORY);
    // OpenAt gives -errno on failure, so the sign is flipped before the errno is mapped to a
    // result code.
    if (fd < 0) return Answer::Code(ResultFromErrno(-fd));
    // Once fdopendir succeeds, the DIR owns fd and closedir closes it; only on failure is fd
    // closed by hand.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return Answer::Code(rc::kServerError);
    }
    const bool wantDirs = kind == ListingKind::Directories;
    std::vector<Record> records;
    bool tooMany = false;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW describes a link itself rather than its target; an entry that cannot
        // be stat'ed is skipped.
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            // A link counts as what it leads to, as long as that stays on the drive.
            Location target = cwd;
            target.parts.push_back(name);
            if (StatAt(drives, target, st) != rc::kOk) continue;
        }
        if (!(wantDirs ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) continue;
        std::string wire;
        if (!ListableName(name, wire)) continue;
        // The check comes before the push, so one more listable entry than kMaxListingRecords
        // stops the walk with tooMany.
        if (records.size() == size_t(kMaxListingRecords)) {
            tooMany = true;
            break;
        }
        // Directories list size 0; a file of 4 GiB or more is clamped, so a 5 GiB file shows as
        // FFFFFFFF.
        const uint32_t size = wantDirs                         ? 0
                              : st.st_size > off_t(0xFFFFFFFF) ? 0xFFFFFFFFu
                                                               : uint32_t(st.st_size);
        records.push_back({std::move(wire), size});
    }
    closedir(dir);

    const bool marker = kind == ListingKind::Files && drives.At(cwd.drive).marker;
    if (marker && std::none_of(records.begin(), records.end(),
                               [](const Record& r) { return r.wireName == kReadOnlyMarker; })) {
        if (records.size() == size_t(kMaxListingRecords))
            tooMany = true;
        else
            records.push_back({kReadOnlyMarker, 0});
    }
    if (tooMany) return Answer::Data({}, rc::kNoMemory);

    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return a.wireName < b.wireName; });
    std::string data;
    for (const Record& r : records) data += ListingRecord(r.wireName, r.size);
    if (data.size() > kMaxAnswerData) return Answer::Data({}, rc::kNoMemory);
    return Answer::Data(std::move(data));
}

}  // namespace corvane::server
