// Faults that tests ask the server for: refused or damaged blocks, answers that never come or
// arrive damaged. Each rule fires a given number of times and is then spent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::server {

class FaultPlan {
  public:
    // One rule: upload-crc=BLOCK:TIMES, download-crc=BLOCK:TIMES, silent=FN/SUB:TIMES,
    // bad-crc=FN/SUB:TIMES (FN and SUB in hexadecimal as in the frames). False with a reason.
    bool Add(std::string_view text, std::string& error);

    // Each returns true (and uses up one firing) when the fault applies now.
    bool TakeUploadCrc(uint32_t block) { return Take(Kind::UploadCrc, block); }
    bool TakeDownloadCrc(uint32_t block) { return Take(Kind::DownloadCrc, block); }
    bool TakeSilent(uint8_t fn, uint8_t sub) { return Take(Kind::Silent, Code(fn, sub)); }
    bool TakeBadCrc(uint8_t fn, uint8_t sub) { return Take(Kind::BadCrc, Code(fn, sub)); }

  private:
    enum class Kind { UploadCrc, DownloadCrc, Silent, BadCrc };
    struct Rule {
        Kind kind;
        uint32_t key;
        uint32_t left;
    };
    static uint32_t Code(uint8_t fn, uint8_t sub) { return uint32_t(fn) << 8 | sub; }
    bool Take(Kind kind, uint32_t key);

    std::vector<Rule> rules_;
};

}  // namespace corvane::server
