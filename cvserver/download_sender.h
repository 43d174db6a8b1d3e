// The sending end of a download: open (4, 21) announces size and block count, a header (4, 22)
// per block gives its length, its number and its CRC-32, the data request (4, 23) repeats that
// header text and gets the block's raw bytes, close (4, 24) ends it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cvserver/answer.h"
#include "cvserver/drive_table.h"
#include "cvserver/fault_plan.h"
#include "platform/posix/unique_fd.h"

namespace corvane::server {

class DownloadSender {
  public:
    explicit DownloadSender(uint32_t blockSize) : blockSize_(blockSize) {}

    // A file of n bytes has max(1, ceil(n / block size)) blocks: an empty file is one empty block,
    // so a client that counts blocks up to the announced number always reaches it.
    Answer Open(const DriveTable& drives, std::string_view name);
    Answer Header(std::string_view payload);
    // The raw bytes to send, or nothing when the request does not repeat the last header.
    std::optional<std::string> Data(std::string_view payload, FaultPlan& faults, bool& damaged);
    Answer Close();

  private:
    uint32_t blockSize_;
    platform::UniqueFd file_;
    uint32_t size_ = 0;
    uint32_t count_ = 0;
    uint32_t number_ = 0;
    std::string header_;  // the data text of the last header answer
    std::string block_;
};

}  // namespace corvane::server
