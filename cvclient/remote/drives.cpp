/*
 * Asks the server for its drive letters, current drive and free space, fills the drive box, and
 * switches the server to the drive picked there. FillSerDiskListBox and SwitchToBoxDrive each hold
 * a session guard across several exchanges; the functions they call build their own Guard as well.
 * A switch sets the drive, stores the caption with the free space, moves to the root, and clears
 * PlaceLost only when SerGoRoot succeeds.
 */
#include "cvclient/remote/drives.h"

#include "cvclient/remote/exchange_steps.h"
#include "cvclient/remote/flash.h"
#include "cvclient/remote/listing.h"
#include "protocol/command_catalogue.h"
#include "protocol/hex_field.h"
#include "protocol/result_codes.h"

namespace corvane::remote {
namespace {

bool MatchesFlashDisk(const std::string& flashDisk, char letter) {
    // Only the first character of the flash-disk setting is compared; an empty setting never
    // matches.
    return !flashDisk.empty() && flashDisk[0] == letter;
}

}  // namespace

int32_t GetSerDisks(Session& s, std::string& letters) {
    letters.clear();
    Session::Guard guard(s);
    if (!guard) return 0;
    const Reply r = Exchange(s, cmd::kDrives, cmd::kDriveLetters, "");
    ReportResult(s, r.status);
    // Each character of the answer is taken as one drive letter, whatever the status, and the
    // count is its length.
    letters = r.data;
    return int32_t(letters.size());
}

std::string GetSerCurDisk(Session& s) {
    Session::Guard guard(s);
    if (!guard) return {};
    const Reply r = Exchange(s, cmd::kDrives, cmd::kCurrentDrive, "");
    ReportResult(s, r.status);
    // Only an answer of at most one character is taken as the drive; a longer one gives an empty
    // string.
    return r.data.size() < 2 ? r.data : std::string();
}

uint32_t GetSerFreeSpace(Session& s) {
    Session::Guard guard(s);
    if (!guard) return 0;
    const Reply r = Exchange(s, cmd::kDrives, cmd::kFreeSpace, "", 50);
    ReportResult(s, r.status);
    // Only eight upper-case hex digits are a free-space value; anything else counts as none.
    if (r.data.size() != 8 || !IsUpperHex(r.data)) return 0;
    return ParseHex8(r.data);
}

int SetSerSetDisk(Session& s, const std::string& drive) {
    Session::Guard guard(s);
    if (!guard) return kRefusedBusy;
    // Only the first character of the box text is sent, so a caption such as "C" followed by its
    // free space still selects C.
    const Reply r = Exchange(s, cmd::kDrives, cmd::kSelectDrive, drive.substr(0, 1));
    if (!r.Ok()) return r.read;
    // A drive the server refused is not the current one: nothing may go on as if it were.
    ReportResult(s, r.status);
    // 0 means the server accepted the drive; any other code is passed up for the caller to report.
    return r.Code();
}

bool IsDiskShown(const Session& s, char letter) {
    // A drive is shown unless its letter appears in ExcludedDrives.
    return s.ExcludedDrives.find(letter) == std::string::npos;
}

std::string DriveCaption(const std::string& driveText, uint32_t freeBytes) {
    // The caption is the drive text, the separator, then the free bytes, e.g. "(Free: 1024)" for
    // 1024.
    return driveText + kCaptionSeparator + "(Free: " + std::to_string(int32_t(freeBytes)) + ")";
}

void FillSerDiskListBox(Session& s) {
    Session::Guard guard(s);
    if (!guard) return;
    s.ui.ClearDriveBox();
    std::string letters;
    // With no letters a kNoDrives error is reported and the box stays empty.
    if (GetSerDisks(s, letters) == 0) {
        s.ReportError(rc::kNoDrives);
        return;
    }
    const std::string cur = GetSerCurDisk(s);
    // The free space asked here is for the current drive and goes only into its caption.
    const uint32_t freeBytes = GetSerFreeSpace(s);
    s.FlashDiskPresent = false;
    for (char letter : letters) {
        // An excluded drive still counts as present.
        if (MatchesFlashDisk(s.FlashDisk1, letter) || MatchesFlashDisk(s.FlashDisk2, letter))
            s.FlashDiskPresent = true;
        if (IsDiskShown(s, letter)) s.ui.AddDriveItem(std::string(1, letter));
    }
    // The caption is set only when the server named a current drive.
    if (!cur.empty()) s.ui.SetDriveBoxText(DriveCaption(cur, freeBytes));
}

void ShowRootPath(Session& s) {
    const std::string box = s.ui.DriveBoxText();
    // A box text starting with "D" puts "D:\" in the label, and SerRootPath is read back from the
    // label.
    s.ui.SetPathLabel(box.substr(0, 1) + ":\\");
    s.SerRootPath = s.ui.PathLabel();
}

void SwitchToBoxDrive(Session& s) {
    Session::Guard guard(s);
    if (!guard) return;
    const std::string box = s.ui.DriveBoxText();
    if (int r = SetSerSetDisk(s, box)) {
        s.ReportError(r);
        return;
    }
    const uint32_t freeBytes = GetSerFreeSpace(s);
    s.DiskCaption = DriveCaption(box, freeBytes);
    ShowRootPath(s);
    // The drive is the server's now, at its root: the panel shows where the server is.
    if (SerGoRoot(s)) s.PlaceLost = false;
    // Read-only mode is applied again with the stored flag whether or not SerGoRoot succeeded.
    SetReadOnlyMode(s, s.DirReadOnly);
}

void ChangeToPickedDrive(Session& s) {
    // The box gets back the caption stored by the last successful switch.
    s.ui.SetDriveBoxText(s.DiskCaption);
}

}  // namespace corvane::remote
