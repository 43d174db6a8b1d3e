// cvserver's name resolution and confined opening over a small drive tree made once in a
// temporary directory (with links that lead inside and outside a drive). A resolved place has
// only plain steps, its path resolves again to the same place, and whatever opens below a drive
// is one of the tree's own files or directories, never the file outside.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "cvserver/confined_fs.h"
#include "cvserver/drive_table.h"
#include "protocol/result_codes.h"

namespace {

namespace fs = std::filesystem;
using corvane::server::DriveTable;
using corvane::server::Location;

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Tree {
    fs::path top;
    DriveTable drives;
    std::set<std::pair<dev_t, ino_t>> inside;  // every file and directory below a drive

    Tree() {
        char pattern[] = "/tmp/cvfuzz-resolve.XXXXXX";
        Check(mkdtemp(pattern) != nullptr);
        top = pattern;
        fs::create_directories(top / "C" / "DOS" / "SUB");
        fs::create_directories(top / "D");
        for (const char* f : {"C/DOS/A.TXT", "C/CONFIG.SYS", "D/X.BIN", "OUTSIDE.TXT"})
            Check(bool(std::ofstream(top / f) << f));
        fs::create_directory_symlink("../../D", top / "C" / "TO_D");
        fs::create_symlink("../OUTSIDE.TXT", top / "C" / "OUT.LNK");
        fs::create_symlink("DOS/A.TXT", top / "C" / "IN.LNK");
        std::string error;
        Check(drives.Add('C', (top / "C").string(), error));
        Check(drives.Add('D', (top / "D").string(), error));
        for (const char* d : {"C", "D"}) {
            Remember(top / d);
            for (const auto& e : fs::recursive_directory_iterator(top / d)) Remember(e.path());
        }
    }

    ~Tree() { fs::remove_all(top); }

    void Remember(const fs::path& p) {
        struct stat st {};
        if (lstat(p.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
            inside.emplace(st.st_dev, st.st_ino);
    }
};

Tree& TheTree() {
    static Tree tree;
    return tree;
}

std::string PathOf(const Location& where) {
    std::string path(1, TheTree().drives.At(where.drive).letter);
    path += ":";
    for (const auto& p : where.parts) path += "\\" + p;
    return path;
}

}  // namespace

// The first byte picks the base: the root of C, or C:\DOS\SUB.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size == 0) return 0;
    Tree& tree = TheTree();
    const Location base = (bytes[0] & 1) ? Location{0, {"DOS", "SUB"}} : tree.drives.Root(0);
    const std::string_view name(reinterpret_cast<const char*>(bytes + 1), size - 1);

    Location where;
    const int r = tree.drives.Resolve(name, base, where);
    Check(r == corvane::rc::kOk || r == corvane::rc::kForbidden ||
          r == corvane::rc::kBadParameters);
    if (r != corvane::rc::kOk) return 0;
    Check(where.drive < tree.drives.Drives().size());
    for (const auto& part : where.parts) {
        Check(!part.empty() && part != "." && part != "..");
        Check(part.find_first_of(std::string_view("\\/\0", 3)) == std::string::npos);
    }

    Location again;
    Check(tree.drives.Resolve(PathOf(where), tree.drives.Root(1), again) == corvane::rc::kOk);
    Check(again.drive == where.drive && again.parts == where.parts);

    const int fd = corvane::server::OpenAt(tree.drives, where, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        Check(fstat(fd, &st) == 0);
        close(fd);
        Check(tree.inside.count({st.st_dev, st.st_ino}) == 1);
    }
    return 0;
}
