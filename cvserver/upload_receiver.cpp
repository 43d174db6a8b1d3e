#include "cvserver/upload_receiver.h"

#include "protocol/crc32.h"
#include "protocol/hex_field.h"
#include "protocol/result_codes.h"

namespace corvane::server {
namespace {

bool IsHexField(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

}  // namespace

Answer UploadReceiver::Open(const DriveTable& drives, std::string_view name) {
    Abandon();
    Location target;
    if (name.empty()) return Answer::Code(rc::kBadParameters);
    if (int r = drives.Resolve(name, target)) return Answer::Code(r);
    if (int r = file_.Begin(drives, target)) return Answer::Code(r);
    count_ = 0;
    nextBlock_ = 1;
    lastBlockStart_ = 0;
    return Answer::Code(rc::kOk);
}

Answer UploadReceiver::Header(std::string_view payload) {
    if (!file_.Active() || payload.size() != 32 || !IsHexField(payload))
        return Answer::Code(rc::kBadParameters);
    const uint32_t length = ParseHex8(payload.substr(0, 8));
    const uint32_t number = ParseHex8(payload.substr(8, 8));
    const uint32_t count = ParseHex8(payload.substr(16, 8));
    if (length > kMaxUploadBlock || count == 0 || (count_ != 0 && count != count_) || number == 0 ||
        number > count || (number != nextBlock_ && number + 1 != nextBlock_))
        return Answer::Code(rc::kBadParameters);
    if (number + 1 == nextBlock_) {
        // The block was written, but the client never heard so: it comes again.
        if (int r = file_.Truncate(lastBlockStart_)) return Answer::Code(r);
        nextBlock_ = number;
    }
    count_ = count;
    length_ = length;
    number_ = number;
    crc_ = ParseHex8(payload.substr(24, 8));
    announced_ = true;
    return Answer::Code(rc::kOk);
}

Answer UploadReceiver::Data(const RawReader& read, FaultPlan& faults, FrameLog& log) {
    if (!announced_) return Answer::Code(rc::kBadParameters);
    const std::string block = read(length_);
    if (block.size() < length_) {
        log.RawIn(block.size(), "SHORT");
        return Answer::Code(rc::kBlockDamaged);
    }
    if (Crc32(block.data(), int32_t(block.size())) != crc_) {
        log.RawIn(block.size(), "DAMAGED");
        return Answer::Code(rc::kBlockDamaged);
    }
    if (faults.TakeUploadCrc(number_)) {
        log.RawIn(block.size(), "FAULT");
        return Answer::Code(rc::kBlockDamaged);
    }
    log.RawIn(block.size(), "OK");
    lastBlockStart_ = file_.Size();
    if (int r = file_.Write(block.data(), block.size())) {
        Abandon();
        return Answer::Code(r);
    }
    announced_ = false;
    nextBlock_ = number_ + 1;
    if (number_ < count_) return Answer::Code(rc::kOk);
    const int r = file_.Commit();
    Abandon();
    return Answer::Code(r);
}

Answer UploadReceiver::DropBlock(const RawReader& read, FrameLog& log) {
    if (!announced_) return Answer::Code(rc::kChecksum);
    log.RawIn(read(length_).size(), "DROPPED");
    return Answer::Code(rc::kBlockDamaged);
}

void UploadReceiver::Abandon() {
    file_.Abandon();
    announced_ = false;
    count_ = 0;
}

}  // namespace corvane::server
