/*
 * Serves a file to the client in numbered blocks over three steps. Open records the size and block
 * count. Header reads one block and answers with its length, number and CRC. Data returns that
 * block only when its payload repeats the header exactly. The fields file_, header_, block_ and
 * number_ carry state between the steps; Open and Close reset them, and each Header call replaces
 * the previous block.
 */
#include "cvserver/download_sender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cvserver/confined_fs.h"
#include "protocol/crc32.h"
#include "protocol/hex_field.h"
#include "protocol/result_codes.h"

namespace corvane::server {

Answer DownloadSender::Open(const DriveTable& drives, std::string_view name) {
    Close();
    Location where;
    if (name.empty()) return Answer::Code(rc::kBadParameters);
    if (int r = drives.Resolve(name, where)) return Answer::Code(r);
    const int fd = OpenAt(drives, where, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return Answer::Code(ResultFromErrno(-fd));
    platform::UniqueFd file(fd);
    struct stat st {};
    if (fstat(fd, &st) != 0) return Answer::Code(ResultFromErrno(errno));
    // The client holds a whole file in memory and counts its size in 32 bits.
    if (!S_ISREG(st.st_mode) || st.st_size > off_t(0xFFFFFFFF)) return Answer::Code(rc::kForbidden);
    file_ = std::move(file);
    size_ = uint32_t(st.st_size);
    // An empty file still counts one block. For example, size 1000 with blockSize_ 512 gives
    // (1000+511)/512 = 2 blocks, and the 64-bit sum keeps sizes near 0xFFFFFFFF from wrapping.
    count_ = size_ == 0 ? 1 : uint32_t((uint64_t(size_) + blockSize_ - 1) / blockSize_);
    header_.clear();
    return Answer::Data(Hex8(size_) + Hex8(count_));
}

Answer DownloadSender::Header(std::string_view payload) {
    header_.clear();
    if (!file_.Valid() || payload.size() != 8) return Answer::Code(rc::kBadParameters);
    const uint32_t number = ParseHex8(payload);
    // The round trip through Hex8 rejects any spelling that Hex8 would not itself produce.
    if (number == 0 || number > count_ || Hex8(number) != payload)
        return Answer::Code(rc::kBadParameters);
    const uint64_t offset = uint64_t(number - 1) * blockSize_;
    // The last block is shorter: with 1000 bytes and 512 per block, block 2 starts at offset 512
    // and holds 488 bytes.
    const size_t length = size_t(std::min<uint64_t>(blockSize_, size_ - offset));
    block_.assign(length, '\0');
    size_t got = 0;
    while (got < length) {
        const ssize_t n =
            pread(file_.Get(), block_.data() + got, length - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte read before length is reached means the file has shrunk since Open.
        if (n <= 0) return Answer::Code(n < 0 ? ResultFromErrno(errno) : rc::kServerError);
        got += size_t(n);
    }
    number_ = number;
    header_ = Hex8(uint32_t(length)) + Hex8(number) + Hex8(Crc32(block_.data(), int32_t(length)));
    return Answer::Data(header_);
}

std::optional<std::string> DownloadSender::Data(std::string_view payload, FaultPlan& faults,
                                                bool& damaged) {
    damaged = false;
    if (header_.empty() || payload != header_) return std::nullopt;
    // When the fault plan claims this block, one middle byte of a copy is flipped so that the
    // client's CRC check fails, while block_ itself stays unchanged.
    if (!faults.TakeDownloadCrc(number_) || block_.empty()) return block_;
    std::string copy = block_;
    copy[copy.size() / 2] = char(copy[copy.size() / 2] ^ 0x5A);
    damaged = true;
    return copy;
}

Answer DownloadSender::Close() {
    file_.Reset();
    header_.clear();
    block_.clear();
    return Answer::Code(rc::kOk);
}

}  // namespace corvane::server
