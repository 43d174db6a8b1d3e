// Fuzzes the FTP reply reader with arbitrary server output, in a full and in a tiny buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "update/ftp_reply.h"

using namespace corvane::update;

namespace {

class MemoryBytes : public ByteSource {
  public:
    MemoryBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int NextByte() override { return pos_ < size_ ? data_[pos_++] : kSourceClosed; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

void ReadAll(const uint8_t* data, size_t size, size_t capacity) {
    MemoryBytes source(data, size);
    std::vector<char> buffer(capacity, 'z');
    for (;;) {
        const int code = ReadFtpReply(source, buffer);
        const void* end = std::memchr(buffer.data(), '\0', buffer.size());
        if (!end) std::abort();
        if (code < 0) return;
        // The text ends at the first zero byte, which may come before the blank of a final line.
        const std::string_view line(buffer.data());
        if (line.empty() || line[0] < '0' || line[0] > '9' || ReplyCode(line) != code || code > 999)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadAll(data, size, 4096);
    if (size > 0) ReadAll(data + 1, size - 1, 1 + data[0] % 16);
    return 0;
}
