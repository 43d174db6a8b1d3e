// Upload: the local selection, and sending files into the server's current directory in
// CRC-checked blocks of 1024 bytes; a block the server reports damaged is sent again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cvclient/remote/session.h"

namespace corvane::remote {

inline constexpr uint32_t kUploadBlock = 1024;
// Answers in a row that may come garbled (not read intact, or the server found the request
// damaged) before a transfer gives up on the exchange.
inline constexpr int kMaxGarbledAnswers = 10;

// The local file list's selection (names in display order) in directory dir.
void SelectForUpload(Session& s, const std::string& dir, const std::vector<std::string>& names);

// The pauses before an upload's answers, in ms. Each opens the answer's window: the answer is
// awaited for the pause plus the read time-out and taken as soon as it is complete.
inline constexpr uint32_t kHeaderAnswerLeadMs = 10;
// Before the answer to a block's bytes: longer for the last two blocks of a file of two or more.
uint32_t BlockAnswerLeadMs(uint32_t count, uint32_t blockNumber);

// One file; 0 when transferred completely, 60 otherwise (the failure report has been given).
int SendFileToSer(Session& s, const std::string& localPath, const std::string& remoteName);

// "Скопировано: i из n"
std::string BatchLabel(int32_t done, int32_t total);
// The progress window's rate text: "CRC Error: N" once blocks were repeated, else "CPS: N B/s".
std::string RateText(int32_t crcErrors, int32_t bytesPerSecond);

}  // namespace corvane::remote
