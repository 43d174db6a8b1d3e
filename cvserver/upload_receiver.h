// The receiving end of an upload: open (3, 1), a header (3, 3) per block, then the block's raw
// bytes after the data request (3, 2). The file is written under a temporary name and put in
// place after the last block; a new open, a stop or the end of the server abandons it. A client
// that lost the answer to the last block sends that block again: it is checked and answered, and
// the stored file stays as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cvserver/answer.h"
#include "cvserver/drive_table.h"
#include "cvserver/fault_plan.h"
#include "cvserver/frame_log.h"
#include "cvserver/replacing_writer.h"

namespace corvane::server {

inline constexpr uint32_t kMaxUploadBlock = 65536;

class UploadReceiver {
  public:
    // Reads n raw bytes, or what came before the line fell silent.
    using RawReader = std::function<std::string(size_t n)>;

    Answer Open(const DriveTable& drives, std::string_view name);
    // Payload: length, number, count and CRC-32 as four 8-digit hex fields. A block number is
    // the next one, or the last one again (its bytes are then written anew).
    Answer Header(std::string_view payload);
    // True when a header announced a block whose bytes follow the next data request.
    bool BlockAnnounced() const { return announced_; }
    // Reads the announced block; 0x26 when it came short or damaged (it is then dropped).
    Answer Data(const RawReader& read, FaultPlan& faults, FrameLog& log);
    // Reads and drops the announced block after a data request that arrived damaged.
    Answer DropBlock(const RawReader& read, FrameLog& log);
    void Abandon();

  private:
    // The last block of the file last put in place, as its header announced it.
    struct StoredBlock {
        uint32_t length = 0, number = 0, crc = 0;
    };
    // A header that repeats the stored last block after its file was put in place.
    Answer HeaderOfStoredBlock(uint32_t length, uint32_t number, uint32_t count, uint32_t crc);
    Answer DataOfStoredBlock(const std::string& block, FrameLog& log);

    ReplacingWriter file_;
    std::optional<StoredBlock> stored_;
    bool repeatOfStored_ = false;  // the announced block is the stored last block again
    uint32_t count_ = 0;           // blocks of the file, from the first header
    uint32_t nextBlock_ = 1;       // the block expected next
    off_t lastBlockStart_ = 0;
    bool announced_ = false;
    uint32_t length_ = 0, number_ = 0, crc_ = 0;
};

}  // namespace corvane::server
