// The state that the remote operations share (what the main window keeps as members), the port
// and the window interface they work through, and the busy guard that keeps a second exchange
// from starting while one runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cvclient/link/error_report.h"
#include "cvclient/link/port_operations.h"
#include "cvclient/remote/block_clock.h"
#include "cvclient/remote/remote_ui.h"

namespace corvane::remote {

inline constexpr int kTableSize = 255;  // listing records, selected files

// What an entry point returns when it was refused because another exchange is running. Never
// reported; a window may beep.
inline constexpr int kRefusedBusy = -100;

// How the last batch of transfers went, for the status bar and cvctl.
struct TransferSummary {
    int32_t files = 0;    // arrived whole
    int32_t failed = 0;   // failed, cancelled, or never started (a directory that was refused)
    int32_t skipped = 0;  // names the other side cannot hold
    int64_t bytes = 0;    // of the blocks that got through, partial files included
    int32_t repeatedBlocks = 0;
    double seconds = 0;
    bool Ok() const { return failed == 0 && skipped == 0; }
};

class Session {
  public:
    Session(link::PortOperations& portOps, RemoteUi& window) : port(portOps), ui(window) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    link::PortOperations& port;
    RemoteUi& ui;

    // --- Connection and settings copies -------------------------------------------------------
    bool Connected = false;
    std::string FlashDisk1;
    std::string FlashDisk2;
    std::string ExcludedDrives = "B";
    std::string ReadOnlyMarker = "READONLY";
    std::string ReadOnlyHint = "Только чтение!";
    std::string WritableHint;

    // --- Remote panel -------------------------------------------------------------------------
    std::array<std::string, kTableSize> ListingNames{};
    std::array<uint32_t, kTableSize> ListingSizes{};
    std::string DiskCaption;
    std::string SerRootPath;
    bool FlashDiskPresent = false;
    bool DirReadOnly = false;
    NodeId SelectedSerNode = kNoNode;
    std::string SelectedSerItem;
    std::array<std::string, kTableSize> SerSelNames{};
    int32_t SerSelCount = 0;
    bool PlaceLost = false;  // see ForgetPlace

    // --- Local panel selection ------------------------------------------------------------------
    std::array<std::string, kTableSize> LocalSelNames{};
    std::array<std::string, kTableSize> LocalSelPaths{};
    int32_t LocalSelCount = 0;
    // Directories chosen for copying with everything in them: local paths (upload), and remote
    // paths below the drive root, components joined by "\" (download).
    std::vector<std::string> LocalSelDirs;
    std::vector<std::string> SerSelDirs;

    // --- Clipboard of one remote file
    // -------------------------------------------------------------
    std::string ClipName;
    int32_t ClipSize = -1;
    std::string ClipSource;
    std::string ClipDest;
    int32_t ClipMode = 0;

    // --- Attribute panel ----------------------------------------------------------------------
    bool AttrPanelOpen = false;  // one panel at a time

    // --- Transfers ----------------------------------------------------------------------------
    bool CancelTransfer = false;  // the progress window's cancel button, cvctl's Ctrl-C
    int32_t CrcErrors = 0;
    int32_t BytesPerSecond = 0;
    bool FlashTarget = false;
    BlockClock blockClock;
    TransferSummary LastTransfer;
    bool StopBatch = false;  // cvctl's Ctrl-C: no further file of a batch starts
    // A block that had to travel again.
    void CountRepeat() {
        ++CrcErrors;
        ++LastTransfer.repeatedBlocks;
    }

    // --- Reports and pauses -------------------------------------------------------------------
    // Time-stamps the code's message, shows and logs it; returns the text.
    std::string ReportError(int code) { return port.Reporter().ReportError(code); }
    // The same for a message of the client's own.
    std::string ReportText(const std::string& text) { return port.Reporter().ReportText(text); }
    void Sleep(int ms) { ui.Sleep(ms); }
    // Calls into the window that process events. While one runs, entry points refuse to start.
    void Delay(int ms);
    void ProcessEvents();
    void ShowProgress(const BlockProgress& progress);
    MessageAnswer ShowMessage(const std::string& text, const std::string& caption = "",
                              MessageIcon icon = MessageIcon::None,
                              MessageButtons buttons = MessageButtons::Ok);
    std::string ShowNamePrompt();

    // --- Busy guard ---------------------------------------------------------------------------
    // Taken by every entry point. It fails only when the call comes out of the event processing
    // of a running operation (a click handled inside ShowProgress, a timer inside a message box);
    // an operation that calls another directly passes.
    class Guard {
      public:
        explicit Guard(Session& s);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        explicit operator bool() const { return entered_; }

      private:
        Session& s_;
        bool entered_;
    };
    // An operation is under way (the window may keep its own handlers from starting one).
    bool Busy() const { return depth_ > 0; }

  private:
    template <typename F>
    auto Pumping(F&& f);

    int depth_ = 0;
    int pumping_ = 0;
};

}  // namespace corvane::remote
