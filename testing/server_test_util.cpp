/*
 * Test helpers over a ServerSession: connecting, moving a whole file through the link's block
 * requests in either direction, and looking into the server's log and a process's state. Upload
 * opens with function 3, then per block sends a header, a data request followed by the raw block,
 * and reads its answer. Download opens with function 4, whose answer holds the block count, then
 * per block asks for a header, echoes it and reads the raw block, checked against the header's
 * CRC, before a closing request. Failures show through gtest's EXPECT and ASSERT macros.
 */
#include "testing/server_test_util.h"

#include <thread>

#include "protocol/crc32.h"
#include "protocol/frame_codec.h"
#include "protocol/hex_field.h"

namespace corvane::testing {

// An ASSERT here returns only from this helper, so the caller has to check HasFatalFailure itself.
void StartConnected(ServerSession& s, ServerSetup setup) {
    ASSERT_TRUE(s.Start(setup)) << s.Error();
    const auto version = s.Handshake();
    ASSERT_TRUE(version.has_value()) << "no handshake";
}

std::vector<uint8_t> Upload(ServerSession& s, const std::string& name, const std::string& content,
                            uint32_t blockSize) {
    std::vector<uint8_t> statuses;
    auto open = s.Exchange(3, 1, name);
    EXPECT_EQ(open.receive, 0);
    EXPECT_EQ(open.status, 0);
    if (open.status != 0) return statuses;
    // Empty content still goes as one empty block; 10000 bytes in blocks of 4096 give 3 blocks,
    // the last of 1808 bytes.
    const uint32_t count =
        content.size() < blockSize ? 1 : uint32_t((content.size() + blockSize - 1) / blockSize);
    for (uint32_t block = 1; block <= count; ++block) {
        const std::string bytes = content.substr(size_t(block - 1) * blockSize, blockSize);
        const uint32_t crc = Crc32(bytes.data(), int32_t(bytes.size()));
        auto header = s.Exchange(
            3, 3, Hex8(uint32_t(bytes.size())) + Hex8(block) + Hex8(count) + Hex8(crc), 10);
        EXPECT_EQ(header.status, 0) << "header of block " << block;
        if (header.status != 0) return statuses;
        // Up to 10 tries per block, each adding its status to the list; any status other than 0x26
        // ends the tries, and a last status other than 0 ends the upload.
        for (int attempt = 0; attempt < 10; ++attempt) {
            EXPECT_EQ(s.Send(3, 2, ""), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            EXPECT_EQ(s.WriteRaw(bytes), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            auto data = s.Receive(3, 2);
            EXPECT_EQ(data.receive, 0);
            statuses.push_back(data.status);
            if (data.status != 0x26) break;
        }
        if (statuses.back() != 0) return statuses;
    }
    return statuses;
}

std::string Download(ServerSession& s, const std::string& name, int* crcErrors,
                     std::chrono::microseconds byteTime) {
    std::string content;
    auto open = s.Exchange(4, 21, name);
    EXPECT_EQ(open.receive, 0);
    // Characters 8 to 15 of the open's answer hold the block count.
    if (open.status != 0x80 || open.data.size() < 16) return content;
    const uint32_t count = ParseHex8(open.data.substr(8, 8));
    int errors = 0;
    uint32_t block = 1;
    while (block <= count && errors < 10) {
        auto header = s.Exchange(4, 22, Hex8(block));
        EXPECT_EQ(header.status, 0x80);
        if (header.status != 0x80) break;
        const uint32_t len = ParseHex8(header.data.substr(0, 8));
        const uint32_t crc = ParseHex8(header.data.substr(16, 8));
        EXPECT_EQ(s.Send(4, 23, header.data), 0);
        // Waits as long as the echoed request frame takes at byteTime per byte: a 30-byte frame at
        // 87 µs per byte waits 2610 µs.
        std::this_thread::sleep_for(byteTime * BuildRequestFrame(4, 23, header.data)->size());
        const std::string bytes = len ? s.ReadRaw(len) : std::string();
        // A short block or a CRC mismatch asks for the same block again; ten such errors end the
        // download with what came so far.
        if (bytes.size() != len || Crc32(bytes.data(), int32_t(bytes.size())) != crc) {
            ++errors;
            continue;
        }
        content += bytes;
        ++block;
    }
    // The close names count when every block came, otherwise the block it stopped on.
    EXPECT_EQ(s.Exchange(4, 24, Hex8(block > count ? count : block)).status, 0);
    if (crcErrors) *crcErrors = errors;
    return content;
}

// Kind and rest joined by a space, or the kind alone when rest is empty; an empty string when no
// log line parsed.
std::string LastLog(const ServerSession& s) {
    const auto log = s.Log();
    return log.empty() ? std::string()
                       : log.back().kind + (log.back().rest.empty() ? "" : " " + log.back().rest);
}

// Ended means the stat file reads as empty or the state two characters after the last ')' is Z;
// the last ')' is used because the command name may hold one. A pid file read as empty gives
// false.
bool ProcessEnded(const std::filesystem::path& pidFile) {
    const std::string pid = ReadFile(pidFile);
    if (pid.empty()) return false;
    const std::string line = ReadFile("/proc/" + pid.substr(0, pid.find('\n')) + "/stat");
    const size_t close = line.rfind(')');
    return line.empty() ||
           (close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z');
}

// Matched whole as kind, space and rest, so a kind with no rest needs a trailing space.
bool LogHas(const ServerSession& s, const std::string& line) {
    for (const LogLine& l : s.Log())
        if (l.kind + " " + l.rest == line) return true;
    return false;
}

std::vector<std::string> FrameLines(const ServerSession& s) {
    std::vector<std::string> out;
    for (const LogLine& l : s.Log())
        if (l.kind == "IN" || l.kind == "OUT") out.push_back(l.kind + " " + l.rest);
    return out;
}

}  // namespace corvane::testing
