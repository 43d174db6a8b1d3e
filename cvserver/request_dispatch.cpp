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
#include "protocol/result_codes.h"

namespace corvane::server {
namespace {

constexpr uint16_t Code(uint8_t fn, uint8_t sub) {
    return uint16_t(fn << 8 | sub);
}

Outcome Reply(Answer answer) {
    Outcome o;
    o.kind = Outcome::Kind::Answer;
    o.answer = std::move(answer);
    return o;
}

}  // namespace

RequestDispatcher::RequestDispatcher(DriveTable& drives, const DispatchSettings& settings,
                                     FaultPlan& faults, FrameLog& log)
    : drives_(drives),
      settings_(settings),
      faults_(faults),
      log_(log),
      download_(settings.blockSize) {}

void RequestDispatcher::Reset() {
    upload_.Abandon();
    download_.Close();
}

Outcome RequestDispatcher::Run(const std::string& text, bool trace) {
    const CommandLine command = SplitCommand(text);
    int code = rc::kOk;
    if (!trace && RunFlashTool(drives_, command, settings_.flashTool, code))
        return Reply(Answer::Code(code));
    std::string program;
    code = FindProgram(drives_, command.word, program);
    platform::UniqueFd dir;
    if (code == rc::kOk) {
        const int fd = OpenAt(drives_, drives_.Cwd(), O_PATH | O_DIRECTORY);
        if (fd < 0) code = ResultFromErrno(-fd);
        dir.Reset(fd);
    }
    if (!trace) {
        if (code == rc::kOk) code = StartDetached(ShellCommand(program, command.rest), dir.Get());
        return Reply(Answer::Code(code));
    }
    Outcome o;
    o.kind = Outcome::Kind::Trace;
    o.answer = Answer::Code(code);
    if (code == rc::kOk) o.command = ShellCommand(program, command.rest);
    o.dir = std::move(dir);
    return o;
}

Outcome RequestDispatcher::Handle(const RequestFrame& frame,
                                  const UploadReceiver::RawReader& read) {
    if (!frame.crcOk) {
        // A damaged data request is still followed by its block: take it off the line, and let
        // the client send both again.
        if (Code(frame.function, frame.subfunction) == Code(3, 2) && upload_.BlockAnnounced())
            return Reply(upload_.DropBlock(read, log_));
        return Reply(Answer::Code(rc::kChecksum));
    }
    if (frame.function == 2) {
        Reset();
        Outcome o;
        o.kind = Outcome::Kind::Stop;
        return o;
    }
    const std::string& p = frame.payload;
    // One line per command, as in the catalogue.
    // clang-format off
    switch (Code(frame.function, frame.subfunction)) {
        case Code(5, 6): return Reply(DriveLetters(drives_));
        case Code(5, 5): return Reply(CurrentDriveLetter(drives_));
        case Code(5, 4): return Reply(FreeSpace(drives_));
        case Code(5, 11): return Reply(SelectDrive(drives_, p));
        case Code(5, 12): return Reply(ChangeDirectory(drives_, Dos2Win(p)));
        case Code(5, 7):
            if (p == "02") return Reply(ListCurrentDirectory(drives_, 2));
            if (p == "04") return Reply(ListCurrentDirectory(drives_, 4));
            return Reply(Answer::Code(p == "0F" ? rc::kOk : rc::kBadParameters));
        case Code(5, 34): return Reply(GetAttributes(drives_, FromWin1251(p)));
        case Code(5, 33): return Reply(SetAttributes(drives_, FromWin1251(p)));
        case Code(6, 13): return Reply(RenameEntry(drives_, Dos2Win(p), true));
        case Code(6, 14): return Reply(RenameEntry(drives_, Dos2Win(p), false));
        case Code(7, 15): return Reply(CreateEntry(drives_, Dos2Win(p)));
        case Code(8, 17): return Reply(DeleteDirectory(drives_, Dos2Win(p)));
        case Code(8, 18): return Reply(DeleteFile(drives_, Dos2Win(p)));
        case Code(9, 19): return Reply(Paste(drives_, Dos2Win(p), false));
        case Code(9, 20): return Reply(Paste(drives_, Dos2Win(p), true));
        case Code(1, 25): return Reply(Answer::Code(rc::kOk));
        case Code(1, 26): return Reply(ReplaceServerFile(drives_, Dos2Win(p)));
        case Code(3, 1): return Reply(upload_.Open(drives_, Dos2Win(p)));
        case Code(3, 3): return Reply(upload_.Header(p));
        case Code(3, 2): return Reply(upload_.Data(read, faults_, log_));
        case Code(4, 21): return Reply(download_.Open(drives_, Dos2Win(p)));
        case Code(4, 22): return Reply(download_.Header(p));
        case Code(4, 23): {
            Outcome o;
            if (auto raw = download_.Data(p, faults_, o.rawDamaged)) {
                o.kind = Outcome::Kind::Raw;
                o.raw = std::move(*raw);
            }
            return o;
        }
        case Code(4, 24): return Reply(download_.Close());
        case Code(10, 27): return Run(FromWin1251(p), false);
        case Code(10, 28): return Run(FromWin1251(p), true);
        case Code(11, 35): SetReadOnlyMarker(drives_, true); return {};
        case Code(11, 36): SetReadOnlyMarker(drives_, false); return {};
        default: return Reply(Answer::Code(rc::kBadParameters));
    }
    // clang-format on
}

}  // namespace corvane::server
