/*
 * Receives an uploaded file block by block. Open resolves the name and begins a replacing write;
 * each Header checks four hex fields and announces one block, whose bytes Data or DropBlock then
 * reads. Blocks must come in order, and a repeat of the block just written truncates the file back
 * to that block's start so it is written anew. After the last block the file is committed and that
 * block's header is kept, so that a later repeat of it, with no file open, is only checked and
 * answered.
 */
#include "cvserver/upload_receiver.h"

#include "protocol/crc32.h"
#include "protocol/hex_field.h"
#include "protocol/result_codes.h"

namespace corvane::server {
namespace {

// Only digits and uppercase A to F pass, so lowercase hex is refused.
bool IsHexField(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

}  // namespace

Answer UploadReceiver::Open(const DriveTable& drives, std::string_view name) {
    Abandon();
    stored_.reset();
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
    repeatOfStored_ = false;
    // For example, "00000400000000010000000312345678" announces 1024 bytes as block 1 of 3 with
    // CRC 0x12345678.
    if (payload.size() != 32 || !IsHexField(payload)) return Answer::Code(rc::kBadParameters);
    const uint32_t length = ParseHex8(payload.substr(0, 8));
    const uint32_t number = ParseHex8(payload.substr(8, 8));
    const uint32_t count = ParseHex8(payload.substr(16, 8));
    // With no file open, the only header accepted is a repeat of the stored last block.
    if (!file_.Active())
        return HeaderOfStoredBlock(length, number, count, ParseHex8(payload.substr(24, 8)));
    // The first header sets count_; the number must be nextBlock_ or the one before it, so after
    // block 2 is written (nextBlock_ 3) a header for 2 or 3 passes and one for 4 is refused.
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
    if (repeatOfStored_) return DataOfStoredBlock(block, log);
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
    // Taken before the write, so that a repeated header can truncate the file back to here.
    lastBlockStart_ = file_.Size();
    if (int r = file_.Write(block.data(), block.size())) {
        Abandon();
        return Answer::Code(r);
    }
    // Cleared only after a good write; a damaged block leaves the header standing.
    announced_ = false;
    nextBlock_ = number_ + 1;
    if (number_ < count_) return Answer::Code(rc::kOk);
    // The number is at least count_ here, so this was the last block; stored_ is kept only when
    // the commit returned 0.
    const int r = file_.Commit();
    Abandon();
    if (r == 0) stored_ = StoredBlock{length_, number_, crc_};
    return Answer::Code(r);
}

Answer UploadReceiver::HeaderOfStoredBlock(uint32_t length, uint32_t number, uint32_t count,
                                           uint32_t crc) {
    // The stored block was its file's last, so its number is also that file's count.
    if (!stored_ || number != stored_->number || count != stored_->number ||
        length != stored_->length || crc != stored_->crc)
        return Answer::Code(rc::kBadParameters);
    repeatOfStored_ = true;
    announced_ = true;
    length_ = length;
    return Answer::Code(rc::kOk);
}

Answer UploadReceiver::DataOfStoredBlock(const std::string& block, FrameLog& log) {
    // Checked as the first time, so a damaged repetition is asked for again as usual.
    const bool whole = block.size() == length_;
    if (!whole || Crc32(block.data(), int32_t(block.size())) != stored_->crc) {
        log.RawIn(block.size(), whole ? "DAMAGED" : "SHORT");
        return Answer::Code(rc::kBlockDamaged);
    }
    log.RawIn(block.size(), "STORED");
    announced_ = false;
    repeatOfStored_ = false;
    return Answer::Code(rc::kOk);
}

Answer UploadReceiver::DropBlock(const RawReader& read, FrameLog& log) {
    // Without an announced block, nothing is read.
    if (!announced_) return Answer::Code(rc::kChecksum);
    log.RawIn(read(length_).size(), "DROPPED");
    return Answer::Code(rc::kBlockDamaged);
}

// stored_ is kept here; only Open clears it.
void UploadReceiver::Abandon() {
    file_.Abandon();
    announced_ = false;
    repeatOfStored_ = false;
    count_ = 0;
}

}  // namespace corvane::server
