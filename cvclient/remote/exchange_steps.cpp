#include "cvclient/remote/exchange_steps.h"

#include <vector>

#include "cvclient/link/exchange.h"
#include "protocol/frame_codec.h"

namespace corvane::remote {

int SendStep(Session& s, uint8_t function, uint8_t subfunction, std::string_view payload) {
    const int r = link::SendRequest(s.port, function, subfunction, payload);
    if (r) s.ReportError(r);
    return r;
}

int ReadStep(Session& s, uint8_t function, uint8_t subfunction, Reply& reply) {
    std::vector<char> area(kMaxAnswerData + 1, 0);
    // Like the frame reader, status and length may be written before a CRC failure is found;
    // the data is taken only from an answer that passed.
    reply.read = link::ReceiveAnswer(s.port, function, subfunction, area.data(), area.size(),
                                     reply.length, reply.status);
    if (reply.read) {
        s.ReportError(reply.read);
        return reply.read;
    }
    reply.data = (reply.status & kDataFollows) ? std::string(area.data()) : std::string();
    return 0;
}

void ReportResult(Session& s, uint8_t status, uint8_t mask) {
    if (status & mask) s.ReportError(status & kResultMask);
}

Reply Exchange(Session& s, uint8_t function, uint8_t subfunction, std::string_view payload,
               int waitMs) {
    Reply reply;
    SendStep(s, function, subfunction, payload);
    if (waitMs > 0) s.Sleep(waitMs);
    ReadStep(s, function, subfunction, reply);
    return reply;
}

}  // namespace corvane::remote
