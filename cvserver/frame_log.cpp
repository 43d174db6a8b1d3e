/*
 * Writes a text log with one line per frame, raw transfer or event, but only when a path was
 * given; otherwise every call does nothing. Each line carries a local time stamp to the
 * millisecond and is flushed at once. Payloads pass through QuoteBytes so that any byte shows as
 * printable text. The logging functions check for an open file before building any text.
 */
#include "cvserver/frame_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "protocol/frame_codec.h"
#include "protocol/hex_field.h"

namespace corvane::server {

std::string QuoteBytes(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // The bytes A, quote, 0x0D become "A\"\x0D". A quote or backslash is escaped, and bytes
        // outside printable ASCII become two upper-case hex digits.
        if (b == '"' || b == '\\') {
            out += '\\';
            out += ch;
        } else if (b >= 0x20 && b < 0x7F) {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out + "\"";
}

bool FrameLog::Open(const std::string& path, std::string& error) {
    // An empty path leaves logging off and is not an error.
    if (path.empty()) return true;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    std::FILE* f = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (!f) {
        error = path + ": " + std::strerror(errno);
        // If fdopen fails, no FILE owns the descriptor yet, so it is closed here.
        if (fd >= 0) close(fd);
        return false;
    }
    file_.reset(f);
    return true;
}

void FrameLog::Write(const std::string& body) {
    if (!file_) return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    // Milliseconds come from the nanosecond field: 123456789 ns gives 123.
    std::fprintf(file_.get(), "%02d:%02d:%02d.%03ld %s\n", local.tm_hour, local.tm_min,
                 local.tm_sec, ts.tv_nsec / 1'000'000, body.c_str());
    // Tests read the log while the server runs.
    std::fflush(file_.get());
}

void FrameLog::FrameIn(uint8_t fn, uint8_t sub, std::string_view payload, bool crcOk) {
    if (!file_) return;
    // A frame whose CRC did not match is still logged, tagged BADCRC.
    Write("IN " + HexDigits(fn, 8) + " " + HexDigits(sub, 8) + " " + QuoteBytes(payload) +
          (crcOk ? "" : " BADCRC"));
}

void FrameLog::FrameOut(uint8_t fn, uint8_t sub, uint8_t status, std::string_view data) {
    if (!file_) return;
    std::string body =
        "OUT " + HexDigits(fn, 8) + " " + HexDigits(sub, 8) + " " + HexDigits(status, 8);
    // Data is written only when the status has the kDataFollows bit; otherwise it is left out.
    if (status & kDataFollows) body += " " + QuoteBytes(data);
    Write(body);
}

void FrameLog::RawIn(size_t n, std::string_view verdict) {
    if (file_) Write("RAWIN " + std::to_string(n) + " " + std::string(verdict));
}

void FrameLog::RawOut(size_t n, bool damaged) {
    if (file_) Write("RAWOUT " + std::to_string(n) + (damaged ? " DAMAGED" : ""));
}

void FrameLog::Event(std::string_view kind, std::string_view words) {
    if (!file_) return;
    std::string body(kind);
    // Empty words add no trailing space.
    if (!words.empty()) body += " " + std::string(words);
    Write(body);
}

}  // namespace corvane::server
