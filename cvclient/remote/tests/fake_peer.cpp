/*
 * Runs a thread that reads the client's bytes from the line, cuts them into request frames with
 * ScanRequest, and logs each frame with its arrival time under mu_. It then writes back whatever
 * the handler returns for that frame. buf_ is read and drained without the lock, by Run and by
 * TakeRaw, so TakeRaw is meant to be called from inside the handler on the peer thread.
 * AnswerTable is a ready-made handler: queued one-time replies win over a standing reply, which
 * wins over the built-in defaults.
 */
#include "cvclient/remote/tests/fake_peer.h"

namespace corvane::remote::testing {

FakePeer::FakePeer(link::testing::PtyLine& line, Handler handler)
    : line_(line), handler_(std::move(handler)), thread_([this] { Run(); }) {}

FakePeer::~FakePeer() {
    // Run checks stop_ once per pass, so join waits at most for the 10 ms read plus any handler
    // that is still running.
    stop_ = true;
    thread_.join();
}

void FakePeer::Run() {
    while (!stop_) {
        buf_ += line_.Read(4096, 10);
        for (;;) {
            const RequestScan scan = ScanRequest(buf_);
            if (scan.kind == RequestScan::Kind::NeedMore) break;
            // Consumed bytes are dropped before the Skip check, so unusable bytes cannot stall the
            // scan loop.
            buf_.erase(0, scan.consumed);
            if (scan.kind == RequestScan::Kind::Skip) continue;
            {
                std::lock_guard<std::mutex> lock(mu_);
                // The entry is logged before the handler runs, so TakeRaw can append raw bytes to
                // log_.back().
                log_.push_back({scan.frame, Clock::now(), {}});
            }
            // Nothing is written back when there is no handler or the handler returns an empty
            // string.
            const std::string answer = handler_ ? handler_(scan.frame, *this) : std::string();
            if (!answer.empty()) line_.Write(answer);
        }
    }
}

std::string FakePeer::TakeRaw(size_t n, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // On time-out the loop stops early, and the result may be shorter than n.
    while (buf_.size() < n) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        buf_ += line_.Read(n - buf_.size(), int(left));
    }
    const std::string raw = buf_.substr(0, n);
    buf_.erase(0, raw.size());
    std::lock_guard<std::mutex> lock(mu_);
    // The bytes belong to the newest logged frame, which is the one whose handler is running.
    if (!log_.empty()) log_.back().raw += raw;
    return raw;
}

std::vector<FakePeer::Logged> FakePeer::Requests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return log_;
}

bool FakePeer::WaitForRequests(size_t count, int timeoutMs) const {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls every 5 ms, so a true result may come up to 5 ms after the request arrived.
    while (Clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            if (log_.size() >= count) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string Answer(const RequestFrame& f, uint8_t status, const std::string& data) {
    return BuildAnswerFrame(f.function, f.subfunction, status, data);
}

}  // namespace corvane::remote::testing

namespace corvane::remote::testing {

void AnswerTable::Set(uint8_t function, uint8_t subfunction, uint8_t status,
                      const std::string& data) {
    std::lock_guard<std::mutex> lock(mu_);
    standing_[{function, subfunction}] = {false, status, data};
}

void AnswerTable::Queue(uint8_t function, uint8_t subfunction, uint8_t status,
                        const std::string& data) {
    std::lock_guard<std::mutex> lock(mu_);
    queued_[{function, subfunction}].push_back({false, status, data});
}

void AnswerTable::Silence(uint8_t function, uint8_t subfunction) {
    std::lock_guard<std::mutex> lock(mu_);
    standing_[{function, subfunction}] = {true, 0, {}};
}

void AnswerTable::Clear(uint8_t function, uint8_t subfunction) {
    std::lock_guard<std::mutex> lock(mu_);
    standing_.erase({function, subfunction});
}

std::string AnswerTable::operator()(const RequestFrame& f, FakePeer&) {
    std::lock_guard<std::mutex> lock(mu_);
    const std::pair<int, int> key{f.function, f.subfunction};
    // Queued replies are each used once, oldest first, before any standing reply.
    auto& queue = queued_[key];
    if (!queue.empty()) {
        const Reply r = queue.front();
        queue.pop_front();
        return Answer(f, r.status, r.data);
    }
    const auto it = standing_.find(key);
    if (it != standing_.end())
        return it->second.silent ? std::string() : Answer(f, it->second.status, it->second.data);
    // Stop, trace and the marker requests expect nothing.
    if (f.function == 2 || f.function == 11 || (f.function == 10 && f.subfunction == 0x1C))
        return {};
    // Listing requests get dirs for payload "02" and files for "04", both with status 0x80; other
    // payloads, such as "0F", fall through to status 0.
    if (f.function == 5 && f.subfunction == 7) {
        if (f.payload == "02") return Answer(f, 0x80, dirs);
        if (f.payload == "04") return Answer(f, 0x80, files);
    }
    return Answer(f, 0);
}

}  // namespace corvane::remote::testing
