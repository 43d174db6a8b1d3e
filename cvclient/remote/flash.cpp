/*
 * Manages write protection of the remote flash disks. A flash drive is recognised by comparing the
 * drive box's first character with the first letters of FlashDisk1 and FlashDisk2, and a flash
 * directory counts as read-only when its listing contains the ReadOnlyMarker name. Protecting sets
 * the marker, waits, then runs the utility through SerExecute. Unprotecting runs the utility,
 * waits five seconds, then clears the marker. The two menu commands confirm with the user, run the
 * sequence, reread the whole panel and then force the write commands into the matching state.
 */
#include "cvclient/remote/flash.h"

#include "cvclient/remote/exchange_steps.h"
#include "cvclient/remote/listing.h"
#include "cvclient/remote/run_trace.h"
#include "protocol/command_catalogue.h"
#include "protocol/result_codes.h"

namespace corvane::remote {
namespace {

bool FirstLetterIs(const std::string& flashDisk, char letter) {
    return !flashDisk.empty() && flashDisk[0] == letter;
}

void SendMarker(Session& s, uint8_t subfunction) {
    // With an empty marker name nothing is sent, so no marker is set or cleared.
    if (s.ReadOnlyMarker.empty()) return;
    // No answer is read: the next request's purge drops it.
    SendStep(s, cmd::kMarker, subfunction, s.ReadOnlyMarker);
}

// Path and arguments from the settings window as it shows them now; reports 70 or 71.
int UtilityCommand(Session& s, SettingsField argsField, std::string& command) {
    const std::string path = s.ui.SettingsText(SettingsField::FlashUtilityPath);
    const std::string args = s.ui.SettingsText(argsField);
    // The path is checked first, so when both fields are empty only the missing path is reported.
    if (path.empty()) {
        s.ReportError(rc::kNoUtilityPath);
        return -1;
    }
    if (args.empty()) {
        s.ReportError(rc::kNoUtilityArgs);
        return -2;
    }
    // Example: with kDefaultFlashUtility and kDefaultProtectArgs in the fields this gives
    // "A:\FDTOOL\fdtool.exe PROTECT".
    command = path + " " + args;
    return 0;
}

}  // namespace

bool IsFlashDrive(const Session& s) {
    const std::string box = s.ui.DriveBoxText();
    if (box.empty()) return false;
    // An empty FlashDisk setting never matches.
    return FirstLetterIs(s.FlashDisk1, box[0]) || FirstLetterIs(s.FlashDisk2, box[0]);
}

void SetReadOnlyMode(Session& s, bool on) {
    for (Command c : {Command::DeleteFile, Command::CopyFile, Command::CutFile, Command::PasteFile,
                      Command::Attributes})
        s.ui.SetCommandVisible(c, !on);
    s.ui.SetCommandEnabled(Command::Upload, !on);
}

void PopupMenu2Popup(Session& s) {
    // Without a flash disk both protection commands are hidden, and the write commands keep
    // whatever state they had.
    if (!s.FlashDiskPresent) {
        s.ui.SetCommandVisible(Command::FlashUnprotect, false);
        s.ui.SetCommandVisible(Command::FlashProtect, false);
        return;
    }
    s.ui.SetCommandVisible(Command::FlashUnprotect, true);
    s.ui.SetCommandVisible(Command::FlashProtect, true);
    // Both commands start disabled, and on a flash drive the one matching DirReadOnly is enabled.
    s.ui.SetCommandEnabled(Command::FlashUnprotect, false);
    s.ui.SetCommandEnabled(Command::FlashProtect, false);
    if (IsFlashDrive(s)) {
        s.ui.SetCommandEnabled(Command::FlashUnprotect, s.DirReadOnly);
        s.ui.SetCommandEnabled(Command::FlashProtect, !s.DirReadOnly);
        SetReadOnlyMode(s, s.DirReadOnly);
    } else {
        // Leaving a flash drive restores the write commands even when the last flash directory was
        // read-only.
        SetReadOnlyMode(s, false);
    }
}

int SerFlashUnprotect(Session& s) {
    Session::Guard guard(s);
    if (!guard) return kRefusedBusy;
    std::string command;
    if (int r = UtilityCommand(s, SettingsField::FlashUnprotectArgs, command)) return r;
    SerExecute(s, command);
    // The marker is cleared only after this pause; protecting uses the reverse order, marker first
    // and utility second.
    s.Sleep(5000);
    SerClearMarker(s);
    return 0;
}

int SerFlashProtect(Session& s) {
    Session::Guard guard(s);
    if (!guard) return kRefusedBusy;
    std::string command;
    if (int r = UtilityCommand(s, SettingsField::FlashProtectArgs, command)) return r;
    SerSetMarker(s);
    s.Sleep(1000);
    SerExecute(s, command);
    return 0;
}

void SerSetMarker(Session& s) {
    SendMarker(s, cmd::kSetMarker);
}
void SerClearMarker(Session& s) {
    SendMarker(s, cmd::kClearMarker);
}

void RemoveFlashProtection(Session& s) {
    Session::Guard guard(s);
    if (!guard) return;
    const MessageAnswer a = s.ShowMessage(
        "После снятия защиты с диска не допускайте пропадания питания или сброса во время записи "
        "на "
        "Flash-диск. Это может привести к повреждению диска!.",
        "Внимание! Последнее китайское предупреждение!", MessageIcon::Warning,
        MessageButtons::OkCancel);
    // Any answer but OK, including closing the box, cancels.
    if (a != MessageAnswer::Ok) return;
    SerFlashUnprotect(s);
    s.Sleep(1000);
    SerRefreshAll(s);
    // This runs after the refresh and overrides the state the refresh derived from DirReadOnly.
    SetReadOnlyMode(s, false);
}

void SetFlashProtection(Session& s) {
    Session::Guard guard(s);
    if (!guard) return;
    const MessageAnswer a =
        s.ShowMessage("Вы уверены?", "Внимание! Установка защиты на Flash-диск!",
                      MessageIcon::Question, MessageButtons::OkCancel);
    if (a != MessageAnswer::Ok) return;
    SerFlashProtect(s);
    s.Sleep(1000);
    SerRefreshAll(s);
    // The write commands are hidden even if the refreshed listing did not yet show the marker.
    SetReadOnlyMode(s, true);
}

}  // namespace corvane::remote
