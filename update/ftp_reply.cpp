#include "update/ftp_reply.h"

namespace corvane::update {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int ReplyCode(std::string_view line) {
    int code = 0;
    // Four digits already make a line that is never final; stop there so the value stays small.
    for (size_t i = 0; i < line.size() && i < 4 && IsDigit(line[i]); ++i)
        code = code * 10 + (line[i] - '0');
    return code;
}

bool IsFinalReplyLine(std::string_view line) {
    return line.size() > 3 && IsDigit(line[0]) && line[3] == ' ';
}

int ReadFtpReply(ByteSource& source, std::span<char> buffer) {
    // A line needs room for one byte and its terminating zero.
    if (buffer.size() < 2) {
        if (!buffer.empty()) buffer[0] = '\0';
        return kSourceClosed;
    }
    const size_t limit = buffer.size() - 1;
    for (;;) {
        size_t n = 0;
        while (n < limit) {
            const int c = source.NextByte();
            if (c < 0) {
                buffer[n] = '\0';
                return c;
            }
            buffer[n++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        buffer[n] = '\0';
        const std::string_view line(buffer.data(), n);
        if (IsFinalReplyLine(line)) return ReplyCode(line);
    }
}

}  // namespace corvane::update
