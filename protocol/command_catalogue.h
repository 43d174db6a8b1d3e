// The commands of the line: a function code and a subfunction code per request. Both sides name
// a code only here.
#pragma once

#include <cstdint>

namespace corvane::cmd {

// Function codes.
inline constexpr uint8_t kUpdate = 1;
inline constexpr uint8_t kStop = 2;
inline constexpr uint8_t kUpload = 3;
inline constexpr uint8_t kDownload = 4;
inline constexpr uint8_t kDrives = 5;
inline constexpr uint8_t kRename = 6;
inline constexpr uint8_t kCreate = 7;
inline constexpr uint8_t kDelete = 8;
inline constexpr uint8_t kPaste = 9;
inline constexpr uint8_t kRun = 10;
inline constexpr uint8_t kMarker = 11;

// Subfunction codes, grouped by their function.
// Any subfunction stops the server; this one is ours.
inline constexpr uint8_t kStopSubfunction = 0x00;

inline constexpr uint8_t kUploadOpen = 0x01;
inline constexpr uint8_t kUploadData = 0x02;
inline constexpr uint8_t kUploadHeader = 0x03;

inline constexpr uint8_t kDownloadOpen = 0x15;
inline constexpr uint8_t kDownloadHeader = 0x16;
inline constexpr uint8_t kDownloadData = 0x17;
inline constexpr uint8_t kDownloadClose = 0x18;

inline constexpr uint8_t kFreeSpace = 0x04;
inline constexpr uint8_t kCurrentDrive = 0x05;
inline constexpr uint8_t kDriveLetters = 0x06;
inline constexpr uint8_t kListing = 0x07;
inline constexpr uint8_t kSelectDrive = 0x0B;
inline constexpr uint8_t kChangeDir = 0x0C;
inline constexpr uint8_t kSetAttributes = 0x21;
inline constexpr uint8_t kGetAttributes = 0x22;

inline constexpr uint8_t kRenameDir = 0x0D;
inline constexpr uint8_t kRenameFile = 0x0E;
inline constexpr uint8_t kCreateEntry = 0x0F;
inline constexpr uint8_t kDeleteDir = 0x11;
inline constexpr uint8_t kDeleteFile = 0x12;
inline constexpr uint8_t kPasteCopy = 0x13;
inline constexpr uint8_t kPasteCut = 0x14;

inline constexpr uint8_t kUpdateStart = 0x19;
inline constexpr uint8_t kReplaceFile = 0x1A;

inline constexpr uint8_t kRunProgram = 0x1B;
inline constexpr uint8_t kTraceProgram = 0x1C;

inline constexpr uint8_t kSetMarker = 0x23;
inline constexpr uint8_t kClearMarker = 0x24;

// Both codes in one number, for a switch over the catalogue.
constexpr uint16_t Key(uint8_t function, uint8_t subfunction) {
    return uint16_t(function << 8 | subfunction);
}

}  // namespace corvane::cmd
