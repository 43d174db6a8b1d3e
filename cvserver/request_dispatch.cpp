/*
 * Turns each decoded request frame into an Outcome. A damaged frame gets a checksum answer, but an
 * announced upload block is first drained off the line. A stop request resets both transfers, and
 * every other function and subfunction pair is routed through one switch to the drive, listing,
 * attribute, file, transfer and program helpers. The upload_ and download_ members carry a
 * transfer's state from one request to the next, and Reset drops both. Run either starts a program
 * detached, or for a trace hands the command and its directory back to the caller without running
 * it.
 */
#include "cvserver/request_dispatch.h"

#include <fcntl.h>

#include "cvserver/confined_fs.h"
#include "cvserver/dos_attributes.h"
#include "cvserver/drive_requests.h"
#include "cvserver/file_ops.h"
#include "cvserver/flash_protection.h"
#include "cvserver/listing.h"
#include "cvserver/program_runner.h"
#include "protocol/code_pages.h"
#include "protocol/command_catalogue.h"
#include "protocol/hex_field.h"
#include "protocol/listing_record.h"
#include "protocol/result_codes.h"

namespace corvane::server {
namespace {

// Only kind and answer are set; every other Outcome field keeps its default.
Outcome Reply(Answer answer) {
    Outcome o;
    o.kind = Outcome::Kind::Answer;
    o.answer = std::move(answer);
    return o;
}

// The listing request's parameter: a kind of listing, or the end of one.
Answer Listing(const DriveTable& drives, const std::string& kind) {
    // The directories and files parameters each produce a listing of the current directory. The
    // end parameter answers kOk, and any other text answers kBadParameters.
    for (const ListingKind k : {ListingKind::Directories, ListingKind::Files})
        if (kind == ListingParameter(k)) return ListCurrentDirectory(drives, k);
    return Answer::Code(kind == ListingParameter(ListingKind::End) ? rc::kOk : rc::kBadParameters);
}

}  // namespace

// settings are copied, while drives, faults and log are held by reference and must outlive the
// dispatcher; download_ is built with the configured block size.
RequestDispatcher::RequestDispatcher(DriveTable& drives, const DispatchSettings& settings,
                                     FaultPlan& faults, FrameLog& log)
    : drives_(drives),
      settings_(settings),
      faults_(faults),
      log_(log),
      download_(settings.blockSize) {}

// Called for a stop request, so a half-sent upload or download never survives it.
void RequestDispatcher::Reset() {
    upload_.Abandon();
    download_.Close();
}

// The flash tool gets the first chance at the command, but only outside a trace; when it takes the
// command, its code is the whole answer. Otherwise the command word is resolved to a program, and
// the current directory is opened so the program can run in it.
Outcome RequestDispatcher::Run(const std::string& text, bool trace) {
    const CommandLine command = SplitCommand(text);
    int code = rc::kOk;
    if (!trace && RunFlashTool(drives_, command, settings_.flashTool, code))
        return Reply(Answer::Code(code));
    std::string program;
    code = FindProgram(drives_, command.word, program);
    platform::UniqueFd dir;
    if (code == rc::kOk) {
        // OpenAt reports failure as a negated errno, which is turned back into a result code.
        const int fd = OpenAt(drives_, drives_.Cwd(), O_PATH | O_DIRECTORY);
        if (fd < 0) code = ResultFromErrno(-fd);
        dir.Reset(fd);
    }
    // Without a trace, only the start code goes back; dir closes when it goes out of scope.
    if (!trace) {
        if (code == rc::kOk) code = StartDetached(ShellCommand(program, command.rest), dir.Get());
        return Reply(Answer::Code(code));
    }
    // For a trace nothing is started here. The caller gets the answer to send, the shell command
    // (left empty when any step failed) and the open directory, whose ownership moves into the
    // Outcome.
    Outcome o;
    o.kind = Outcome::Kind::Trace;
    o.answer = Answer::Code(code);
    if (code == rc::kOk) o.command = ShellCommand(program, command.rest);
    o.dir = std::move(dir);
    return o;
}

Outcome RequestDispatcher::Handle(const RequestFrame& frame,
                                  const UploadReceiver::RawReader& read) {
    using namespace cmd;
    // A failed checksum is answered before anything else, so a damaged frame never reaches the
    // switch.
    if (!frame.crcOk) {
        // A damaged data request is still followed by its block: take it off the line, and let
        // the client send both again.
        if (Key(frame.function, frame.subfunction) == Key(kUpload, kUploadData) &&
            upload_.BlockAnnounced())
            return Reply(upload_.DropBlock(read, log_));
        return Reply(Answer::Code(rc::kChecksum));
    }
    // Stop is matched on the function alone, whatever the subfunction. Its Outcome carries no
    // answer, so nothing is sent back for it.
    if (frame.function == kStop) {
        Reset();
        Outcome o;
        o.kind = Outcome::Kind::Stop;
        return o;
    }
    const std::string& p = frame.payload;
    // One line per command, as in the catalogue.
    // clang-format off
    switch (Key(frame.function, frame.subfunction)) {
        case Key(kDrives, kDriveLetters): return Reply(DriveLetters(drives_));
        case Key(kDrives, kCurrentDrive): return Reply(CurrentDriveLetter(drives_));
        case Key(kDrives, kFreeSpace): return Reply(FreeSpace(drives_));
        case Key(kDrives, kSelectDrive): return Reply(SelectDrive(drives_, p));
        // Path payloads go through Dos2Win before use; attribute and run payloads go through
        // FromWin1251.
        case Key(kDrives, kChangeDir): return Reply(ChangeDirectory(drives_, Dos2Win(p)));
        case Key(kDrives, kListing): return Reply(Listing(drives_, p));
        case Key(kDrives, kGetAttributes): return Reply(GetAttributes(drives_, FromWin1251(p)));
        case Key(kDrives, kSetAttributes): return Reply(SetAttributes(drives_, FromWin1251(p)));
        case Key(kRename, kRenameDir): return Reply(RenameEntry(drives_, Dos2Win(p), true));
        case Key(kRename, kRenameFile): return Reply(RenameEntry(drives_, Dos2Win(p), false));
        case Key(kCreate, kCreateEntry): return Reply(CreateEntry(drives_, Dos2Win(p)));
        case Key(kDelete, kDeleteDir): return Reply(DeleteDirectory(drives_, Dos2Win(p)));
        case Key(kDelete, kDeleteFile): return Reply(DeleteFile(drives_, Dos2Win(p)));
        case Key(kPaste, kPasteCopy): return Reply(Paste(drives_, Dos2Win(p), false));
        case Key(kPaste, kPasteCut): return Reply(Paste(drives_, Dos2Win(p), true));
        // Update start does nothing here but answer kOk.
        case Key(kUpdate, kUpdateStart): return Reply(Answer::Code(rc::kOk));
        case Key(kUpdate, kReplaceFile): return Reply(ReplaceServerFile(drives_, Dos2Win(p)));
        case Key(kUpload, kUploadOpen): return Reply(upload_.Open(drives_, Dos2Win(p)));
        case Key(kUpload, kUploadHeader): return Reply(upload_.Header(p));
        // The reader is passed on so that Data can take the block's bytes, which follow the
        // request, off the line.
        case Key(kUpload, kUploadData): return Reply(upload_.Data(read, faults_, log_));
        case Key(kDownload, kDownloadOpen): return Reply(download_.Open(drives_, Dos2Win(p)));
        case Key(kDownload, kDownloadHeader): return Reply(download_.Header(p));
        // The download data answer is raw bytes, not a frame. When Data yields nothing, the
        // Outcome stays Nothing and no reply goes out. Data sets rawDamaged when a planned fault
        // altered the block.
        case Key(kDownload, kDownloadData): {
            Outcome o;
            if (auto raw = download_.Data(p, faults_, o.rawDamaged)) {
                o.kind = Outcome::Kind::Raw;
                o.raw = std::move(*raw);
            }
            return o;
        }
        case Key(kDownload, kDownloadClose): return Reply(download_.Close());
        case Key(kRun, kRunProgram): return Run(FromWin1251(p), false);
        case Key(kRun, kTraceProgram): return Run(FromWin1251(p), true);
        // Marker requests get no reply at all: the default Outcome is Nothing.
        case Key(kMarker, kSetMarker): SetReadOnlyMarker(drives_, true); return {};
        case Key(kMarker, kClearMarker): SetReadOnlyMarker(drives_, false); return {};
        // An unknown pair, including a known function with a foreign subfunction, answers
        // kBadParameters.
        default: return Reply(Answer::Code(rc::kBadParameters));
    }
    // clang-format on
}

}  // namespace corvane::server
