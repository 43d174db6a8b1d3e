// A scripted peer on the master side of a PtyLine: it takes the client's request frames off the
// line, logs them with their arrival time, and answers each with what the test's handler returns.
// The handler runs on the peer's thread and may take raw bytes that follow a frame.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cvclient/link/tests/pty_line.h"
#include "protocol/frame_codec.h"

namespace corvane::remote::testing {

class FakePeer {
  public:
    using Clock = std::chrono::steady_clock;
    struct Logged {
        RequestFrame frame;
        Clock::time_point at;
        std::string raw;  // raw bytes the handler took after this frame
    };
    // Returns the bytes to send back (empty: no answer).
    using Handler = std::function<std::string(const RequestFrame&, FakePeer&)>;

    FakePeer(link::testing::PtyLine& line, Handler handler);
    ~FakePeer();
    FakePeer(const FakePeer&) = delete;
    FakePeer& operator=(const FakePeer&) = delete;

    // For the handler: raw bytes after the current frame, until n arrived or timeoutMs passed.
    std::string TakeRaw(size_t n, int timeoutMs);
    // For the handler: sends bytes at once (before its answer).
    void Send(const std::string& bytes) { line_.Write(bytes); }

    std::vector<Logged> Requests() const;
    // Waits until count requests have arrived (bounded); false on time-out.
    bool WaitForRequests(size_t count, int timeoutMs = 10000) const;

  private:
    void Run();

    link::testing::PtyLine& line_;
    Handler handler_;
    std::string buf_;
    mutable std::mutex mu_;
    std::vector<Logged> log_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Answers with a status byte only, or with data.
std::string Answer(const RequestFrame& f, uint8_t status, const std::string& data = {});

}  // namespace corvane::remote::testing

namespace corvane::remote::testing {

// A peer that answers each command from a table: a standing answer per command, one-time answers
// queued in front of it, listings per kind. Commands that expect no answer get none; anything
// else not in the table gets status 0.
class AnswerTable {
  public:
    void Set(uint8_t function, uint8_t subfunction, uint8_t status, const std::string& data = {});
    void Queue(uint8_t function, uint8_t subfunction, uint8_t status, const std::string& data = {});
    void Silence(uint8_t function, uint8_t subfunction);
    // Back to the default answer.
    void Clear(uint8_t function, uint8_t subfunction);
    // Records of "02" and "04" listings (code page 866), sent with status 0x80.
    std::string dirs;
    std::string files;

    std::string operator()(const RequestFrame& f, FakePeer& peer);

  private:
    struct Reply {
        bool silent = false;
        uint8_t status = 0;
        std::string data;
    };
    std::mutex mu_;
    std::map<std::pair<int, int>, Reply> standing_;
    std::map<std::pair<int, int>, std::deque<Reply>> queued_;
};

}  // namespace corvane::remote::testing
