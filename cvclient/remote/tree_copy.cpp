#include "cvclient/remote/tree_copy.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <utility>

#include "cvclient/remote/download.h"
#include "cvclient/remote/file_ops.h"
#include "cvclient/remote/listing.h"
#include "cvclient/remote/local_path.h"
#include "cvclient/remote/upload.h"
#include "protocol/code_pages.h"
#include "protocol/frame_codec.h"
#include "protocol/listing_record.h"
#include "protocol/result_codes.h"

namespace corvane::remote {
namespace {

namespace fs = std::filesystem;

// A directory to copy: its files and subdirectories as the source holds them.
struct Tree {
    std::string name;    // the same on both sides
    std::string source;  // a local path, or a remote path below the drive root
    std::vector<std::string> files;
    std::vector<Tree> dirs;
    bool readable = true;  // its listing arrived
};

int32_t CountFiles(const Tree& t) {
    int32_t n = int32_t(t.files.size());
    for (const Tree& d : t.dirs) n += CountFiles(d);
    return n;
}

std::string RemoteJoin(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : dir + "\\" + name;
}

// The change-directory payload of a remote path.
std::string DirPayload(const std::string& path) {
    return path.empty() ? path : path + "\\";
}

// The server into path; a path too long for one request is refused here.
int EnterSerDir(Session& s, const std::string& path) {
    if (Win2Dos(DirPayload(path)).size() > kMaxPayload) {
        s.ReportError(rc::kBadParameters);
        return rc::kBadParameters;
    }
    return SerChDirAccepted(s, DirPayload(path));
}

// True for a name the other side can hold; otherwise the name at path is reported and counted.
bool Holdable(Session& s, bool holdable, const std::string& path, int32_t& skipped) {
    if (holdable) return true;
    s.ReportText("Имя недопустимо на другой стороне, пропущено: " + path);
    ++skipped;
    return false;
}

bool ServerCanHold(const std::string& name) {
    std::string wire;
    return ListableName(name, wire);
}

// The directory source as a subdirectory of top, under name on the other side, read to the
// bottom by list; false when the other side cannot hold the name (reported).
template <typename List>
bool AddTree(Session& s, bool holdable, const std::string& source, const std::string& name,
             Tree& top, int32_t& skipped, List list) {
    if (!Holdable(s, holdable, source, skipped)) return false;
    Tree sub{name, source, {}, {}, true};
    list(s, sub, skipped);
    top.dirs.push_back(std::move(sub));
    return true;
}

// The batch row of the progress window over every file of the trees, and the summary.
class Batch {
  public:
    Batch(Session& s, int32_t total, int32_t skipped)
        : s_(s), total_(total), start_(std::chrono::steady_clock::now()) {
        s_.LastTransfer = {};
        s_.LastTransfer.skipped = skipped;
        s_.ui.SetMultiFile(total != 1);
        s_.ui.SetBatchGauge(0, total);
    }
    ~Batch() {
        s_.LastTransfer.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        s_.ui.FinishProgress();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Runs one file's transfer (0 when it arrived whole) unless the batch was stopped.
    template <typename F>
    void File(F&& transfer) {
        s_.ui.SetBatchLabel(BatchLabel(done_, total_));
        const bool whole = !s_.StopBatch && transfer() == 0;
        ++(whole ? s_.LastTransfer.files : s_.LastTransfer.failed);
        s_.ui.SetBatchGauge(++done_, total_);
    }
    // A directory that could not be entered or made: its files never start.
    void Lost(const Tree& t) {
        const int32_t n = CountFiles(t);
        s_.LastTransfer.failed += n > 0 ? n : 1;
        Pass(n);
    }
    // A directory that the other side cannot hold under its name.
    void Skipped(const Tree& t) {
        ++s_.LastTransfer.skipped;
        Pass(CountFiles(t));
    }

  private:
    void Pass(int32_t files) {
        done_ += files;
        s_.ui.SetBatchGauge(done_, total_);
    }

    Session& s_;
    int32_t total_;
    int32_t done_ = 0;
    std::chrono::steady_clock::time_point start_;
};

// --- Upload ---

// Reads the local directory t.source into t, down to the bottom. Links to directories are not
// followed (a loop would never end); what is neither file nor directory is left out.
void ListLocalTree(Session& s, Tree& t, int32_t& skipped) {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(t.source, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec) {
        t.readable = false;
        s.ReportError(rc::kCannotOpenForRead);
        s.port.Reporter().LogDetail(t.source);
        return;
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::path& p : entries) {
        const std::string name = p.filename().string();
        const bool link = fs::is_symlink(fs::symlink_status(p, ec));
        const fs::file_status st = fs::status(p, ec);
        if (fs::is_directory(st) && link) {
            s.ReportText("Ссылка на директорию пропущена: " + p.string());
            ++skipped;
        } else if (!fs::is_directory(st) && !fs::is_regular_file(st) && !link) {
            s.ReportText("Не обычный файл, пропущен: " + p.string());
            ++skipped;
        } else if (fs::is_directory(st)) {
            AddTree(s, ServerCanHold(name), p.string(), name, t, skipped, ListLocalTree);
        } else if (Holdable(s, ServerCanHold(name), p.string(), skipped)) {
            // A dangling link stays: its failure is the file's own.
            t.files.push_back(name);
        }
    }
}

// The server is in remotePath, which stands for t. Makes the missing subdirectories, sends the
// files, then goes down into each subdirectory.
void UploadInto(Session& s, Batch& batch, const Tree& t, const std::string& remotePath) {
    std::set<std::string> existing;
    int32_t n = 0;
    if (!t.dirs.empty() && GetSerFileDirList(s, kListDirectories, n) == 0)
        existing.insert(s.ListingNames.begin(), s.ListingNames.begin() + n);
    for (const Tree& d : t.dirs) {
        if (!d.readable || existing.count(d.name) || !CreatableDirName(d.name)) continue;
        SerCreate(s, d.name);
    }
    for (const std::string& f : t.files)
        batch.File([&] { return SendFileToSer(s, t.source + "/" + f, f); });
    for (const Tree& d : t.dirs) {
        const std::string path = RemoteJoin(remotePath, d.name);
        if (!existing.count(d.name) && !CreatableDirName(d.name)) {
            s.ReportText("Сервер не создает директорию с точкой в имени, пропущено: " + d.source);
            batch.Skipped(d);
        } else if (!d.readable || EnterSerDir(s, path) != 0) {
            batch.Lost(d);
        } else {
            UploadInto(s, batch, d, path);
        }
    }
}

// --- Download ---

// Lists the remote directory t.source into t, down to the bottom.
void ListRemoteTree(Session& s, Tree& t, int32_t& skipped) {
    int32_t n = 0;
    if (EnterSerDir(s, t.source) != 0 || GetSerFileDirList(s, kListFiles, n) != 0) {
        t.readable = false;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const std::string& name = s.ListingNames[size_t(i)];
        if (!name.empty() &&
            Holdable(s, IsSafeLocalName(name), RemoteJoin(t.source, name), skipped))
            t.files.push_back(name);
    }
    if (GetSerFileDirList(s, kListDirectories, n) != 0) {
        t.readable = false;
        return;
    }
    // The next listings overwrite the names.
    const std::vector<std::string> dirs(s.ListingNames.begin(), s.ListingNames.begin() + n);
    for (const std::string& name : dirs)
        if (!name.empty())
            AddTree(s, IsSafeLocalName(name), RemoteJoin(t.source, name), name, t, skipped,
                    ListRemoteTree);
}

// The local directory for a tree: made, or entered when a directory of that name is there (a
// link is not entered: what it leads to lies outside the tree).
bool MakeLocalDir(Session& s, const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    struct stat st {};
    if (errno == EEXIST && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    s.ReportText("Не могу создать директорию: " + path);
    return false;
}

// The files of t from the server into localDir; then each subdirectory.
void DownloadInto(Session& s, Batch& batch, const Tree& t, const std::string& localDir,
                  bool enter) {
    if (enter && !t.files.empty() && EnterSerDir(s, t.source) != 0) {
        batch.Lost(t);
        return;
    }
    for (const std::string& f : t.files)
        batch.File([&] { return FetchFile(s, f, localDir + "/" + f); });
    for (const Tree& d : t.dirs) {
        const std::string local = localDir + "/" + d.name;
        if (!d.readable || !MakeLocalDir(s, local))
            batch.Lost(d);
        else
            DownloadInto(s, batch, d, local, true);
    }
}

// After a walk of the trees the server goes back to the directory the panel shows.
void ReturnToPanelDir(Session& s, const std::string& path) {
    if (EnterSerDir(s, path) != 0) ForgetPlace(s);
}

std::string Grouped(int64_t n) {
    std::string digits = std::to_string(n < 0 ? 0 : n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), " ");
    return digits;
}

// An upload batch into the server's current directory base: the files (local paths, with their
// names in top.files), then the trees of top.dirs; the remote panel is read again.
void UploadBatch(Session& s, const std::vector<std::string>& paths, Tree& top, int32_t skipped) {
    const std::string base = CurrentSerDir(s);
    {
        Batch batch(s, CountFiles(top), skipped);
        for (size_t i = 0; i < paths.size(); ++i)
            batch.File([&] { return SendFileToSer(s, paths[i], top.files[i]); });
        top.files.clear();
        UploadInto(s, batch, top, base);
    }
    if (top.dirs.empty()) {
        GetSerFileList(s);
        return;
    }
    ReturnToPanelDir(s, base);
    if (s.PlaceLost) return;
    // The new directories appear under the node the list belongs to.
    const NodeId node = s.SelectedSerNode;
    if (base.empty()) {
        GetSerTree(s);
    } else if (node != kNoNode && GetNodePath(s, node) == base) {
        s.ui.DeleteNodeChildren(node);
        ToggleSerNode(s);
    } else {
        GetSerFileList(s);
    }
}

// A download batch into localDir: the files of top (in the server's current directory), then
// the trees of top.dirs.
void DownloadBatch(Session& s, const Tree& top, int32_t skipped, const std::string& localDir) {
    const bool walked = !top.dirs.empty();
    {
        Batch batch(s, CountFiles(top), skipped);
        // The server is still in the panel's directory unless the trees were listed.
        DownloadInto(s, batch, top, localDir, walked);
    }
    if (walked) {
        ReturnToPanelDir(s, top.source);
        if (!s.PlaceLost) GetSerFileList(s);
    }
    s.ui.RefreshLocalFiles();
}

}  // namespace

std::string CurrentSerDir(const Session& s) {
    const std::string label = s.ui.PathLabel();
    if (label.size() <= s.SerRootPath.size() ||
        label.compare(0, s.SerRootPath.size(), s.SerRootPath))
        return {};
    return label.substr(s.SerRootPath.size());
}

bool CreatableDirName(const std::string& name) {
    return name.find('.') == std::string::npos;
}

void SelectDirsForDownload(Session& s, const std::vector<NodeId>& nodes) {
    s.SerSelDirs.clear();
    const std::string shown = CurrentSerDir(s);
    for (NodeId node : nodes) {
        const std::string path = GetNodePath(s, node);
        if (!path.empty() && path != shown) s.SerSelDirs.push_back(path);
    }
}

int CopyToSer(Session& s) {
    Session::Guard guard(s);
    if (!guard) return kRefusedBusy;
    // The files go where the panel shows, or nowhere.
    if (!PlaceKnown(s)) return 1;
    if (s.LocalSelCount == 0 && s.LocalSelDirs.empty()) return 1;
    Tree top{"", "", {}, {}, true};
    int32_t skipped = 0;
    // Each selected file keeps its own path.
    std::vector<std::string> paths;
    for (int32_t i = 0; i < s.LocalSelCount; ++i) {
        const std::string& name = s.LocalSelNames[size_t(i)];
        if (!Holdable(s, ServerCanHold(name), s.LocalSelPaths[size_t(i)], skipped)) continue;
        paths.push_back(s.LocalSelPaths[size_t(i)]);
        top.files.push_back(name);
    }
    for (const std::string& dir : s.LocalSelDirs) {
        const std::string name = fs::path(dir).filename().string();
        AddTree(s, ServerCanHold(name), dir, name, top, skipped, ListLocalTree);
    }
    UploadBatch(s, paths, top, skipped);
    return 0;
}

int CopyFromSer(Session& s) {
    Session::Guard guard(s);
    if (!guard) return kRefusedBusy;
    if (!PlaceKnown(s)) return 1;
    if (s.SerSelCount == 0 && s.SerSelDirs.empty()) return 1;
    Tree top{"", CurrentSerDir(s), {}, {}, true};
    int32_t skipped = 0;
    for (int32_t i = 0; i < s.SerSelCount; ++i) {
        const std::string& name = s.SerSelNames[size_t(i)];
        // A name from the server never reaches outside the download directory.
        if (Holdable(s, IsSafeLocalName(name), name, skipped)) top.files.push_back(name);
    }
    for (const std::string& path : s.SerSelDirs) {
        const std::string name = LocalFileName(path);
        AddTree(s, IsSafeLocalName(name), path, name, top, skipped, ListRemoteTree);
    }
    DownloadBatch(s, top, skipped, s.ui.LocalDirectory());
    return 0;
}

int PutTree(Session& s, const std::string& localDir, const std::string& remoteName) {
    Session::Guard guard(s);
    if (!guard) return kRefusedBusy;
    Tree top{"", "", {}, {}, true};
    int32_t skipped = 0;
    if (!AddTree(s, ServerCanHold(remoteName), localDir, remoteName, top, skipped, ListLocalTree))
        return rc::kBadParameters;
    UploadBatch(s, {}, top, skipped);
    return s.LastTransfer.Ok() ? 0 : rc::kCannotWrite;
}

int GetTree(Session& s, const std::string& remoteDir, const std::string& localDir) {
    Session::Guard guard(s);
    if (!guard) return kRefusedBusy;
    const std::string base = CurrentSerDir(s);
    Tree top{"", base, {}, {}, true};
    int32_t skipped = 0;
    const fs::path local(localDir);
    const std::string name = local.filename().string();
    if (!AddTree(s, IsSafeLocalName(name), RemoteJoin(base, remoteDir), name, top, skipped,
                 ListRemoteTree))
        return rc::kBadParameters;
    const std::string parent = local.parent_path().string();
    DownloadBatch(s, top, skipped, parent.empty() ? "." : parent);
    return s.LastTransfer.Ok() ? 0 : rc::kCannotWrite;
}

std::string OutcomeText(const TransferSummary& t) {
    char seconds[32];
    // Short batches would all read "0,0 с".
    std::snprintf(seconds, sizeof seconds, t.seconds < 1 ? "%.2f" : "%.1f", t.seconds);
    std::string time = seconds;
    std::replace(time.begin(), time.end(), '.', ',');
    const int64_t rate = t.seconds > 0 ? int64_t(double(t.bytes) / t.seconds) : 0;
    const std::string figures = "Передано файлов: " + std::to_string(t.files) + ", " +
                                Grouped(t.bytes) + " байт за " + time + " с (" + Grouped(rate) +
                                " байт/с), повторов блоков: " + std::to_string(t.repeatedBlocks);
    if (t.Ok()) return figures;
    std::string failure;
    if (t.failed) failure = "не передано файлов: " + std::to_string(t.failed);
    if (t.skipped)
        failure += (failure.empty() ? "" : ", ") + std::string("пропущено имен: ") +
                   std::to_string(t.skipped);
    return "Ошибка передачи, " + failure + ". " + figures;
}

}  // namespace corvane::remote
