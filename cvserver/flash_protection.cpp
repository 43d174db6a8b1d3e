/*
 * Decides whether a run request names the flash tool and, if so, carries it out in the server by
 * setting flags in the drive table. ForFlashDrives chooses which drives the tool and the marker
 * requests change.
 */
#include "cvserver/flash_protection.h"

#include <cctype>

#include "protocol/result_codes.h"

namespace corvane::server {
namespace {

// DOS paths compare without regard to case or the kind of slash.
std::string Normalised(std::string_view path) {
    std::string out;
    // "c:/tools/flash.exe" and "C:\TOOLS\FLASH.EXE" both become "C:\TOOLS\FLASH.EXE".
    for (char c : path) out += c == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

template <typename Change>
void ForFlashDrives(DriveTable& drives, Change change) {
    Drive& current = drives.At(drives.CurrentDrive());
    // When the current drive is a flash drive, it is the only one changed. Otherwise every flash
    // drive is changed, and with none, nothing happens.
    if (current.flash) {
        change(current);
        return;
    }
    for (size_t i = 0; i < drives.Drives().size(); ++i)
        if (drives.At(i).flash) change(drives.At(i));
}

}  // namespace

bool RunFlashTool(DriveTable& drives, const CommandLine& command, const std::string& toolPath,
                  int& code) {
    bool anyFlash = false;
    for (const Drive& d : drives.Drives()) anyFlash |= d.flash;
    // Without flash drives, or for any other command, the answer is false and the caller deals
    // with the request.
    if (!anyFlash || Normalised(command.word) != Normalised(toolPath)) return false;
    const std::string arg = Normalised(command.rest);
    // The argument is compared whole after normalising: "protect" matches, "PROTECT X" does not.
    if (arg != "PROTECT" && arg != "UNPROTECT") {
        code = rc::kBadParameters;
        return true;
    }
    const bool protect = arg == "PROTECT";
    ForFlashDrives(drives, [&](Drive& d) {
        d.writeProtected = protect;
        // Unprotecting leaves the marker as it was.
        if (protect) d.marker = true;
    });
    code = rc::kOk;
    return true;
}

void SetReadOnlyMarker(DriveTable& drives, bool shown) {
    ForFlashDrives(drives, [&](Drive& d) { d.marker = shown; });
}

}  // namespace corvane::server
