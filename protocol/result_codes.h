// The one catalogue of result codes of the client, with the message each one shows.
#pragma once

#include <string>

namespace corvane {

// Frequently named codes.
namespace rc {
inline constexpr int kOk = 0;
inline constexpr int kNotSupported = -1;
inline constexpr int kBadPortNumber = 1;
inline constexpr int kBadSpeed = 2;
inline constexpr int kBadDataBits = 3;
inline constexpr int kBadParity = 4;
inline constexpr int kBadStopBits = 5;
inline constexpr int kOpenFailed = 6;
inline constexpr int kReadTooLarge = 7;
inline constexpr int kCloseFailed = 10;
inline constexpr int kPortNotOpen = 15;
inline constexpr int kWriteFailed = 16;
inline constexpr int kReadFailed = 17;
inline constexpr int kEchoFailed = 18;
inline constexpr int kChecksum = 19;
inline constexpr int kBadParameters = 20;
inline constexpr int kServerError = 21;
inline constexpr int kCannotOpenForRead = 22;
inline constexpr int kFileReadError = 23;
inline constexpr int kFileNotOpen = 24;
inline constexpr int kNoRoomForUpdate = 25;
inline constexpr int kNoRoomForPaste = 26;
inline constexpr int kBlockDamaged = 0x26;
inline constexpr int kNoMemory = 37;
inline constexpr int kForbidden = 42;
inline constexpr int kNoHandshake = 51;
inline constexpr int kHandshakeMissing = 52;
inline constexpr int kAnswerCrc = 53;
inline constexpr int kAnswerTag = 54;
inline constexpr int kAnswerFunction = 55;
inline constexpr int kAnswerSubfunction = 56;
inline constexpr int kTransferCancelled = 57;
inline constexpr int kNoDrives = 58;
inline constexpr int kNoSuchFile = 59;
inline constexpr int kCannotWrite = 60;
inline constexpr int kNoUtilityPath = 70;
inline constexpr int kNoUtilityArgs = 71;
inline constexpr int kNoAnswer = 255;
}  // namespace rc

// The catalogue message (UTF-8), or nullptr for a code outside the catalogue.
const char* ResultMessage(int code);

// The message, or for a code outside the catalogue the two hex digits of its low byte.
std::string ResultText(int code);

}  // namespace corvane
