#include "cvclient/link/exchange.h"

#include <vector>

#include "protocol/frame_codec.h"
#include "protocol/result_codes.h"

namespace corvane::link {

int SendRequest(PortOperations& port, uint8_t function, uint8_t subfunction, std::string_view payload) {
    const auto frame = BuildRequestFrame(function, subfunction, payload);
    if (!frame) return rc::kBadParameters;
    port.PurgeRx();
    return port.WritePort(frame->data(), uint32_t(frame->size()));
}

int ReceiveAnswer(PortOperations& port, uint8_t function, uint8_t subfunction, char* data,
                  size_t dataCapacity, uint32_t& length, uint8_t& status, uint32_t leadMs) {
    std::vector<uint8_t> area(kAnswerArea, 0);
    uint32_t count = uint32_t(area.size());
    const int r = port.ReadPortUntil(
        area.data(), count,
        [](const uint8_t* bytes, size_t n) {
            const size_t whole = AnswerFrameLength(bytes, n);
            return whole != 0 && n >= whole;
        },
        leadMs);
    if (r) return r;
    return ParseAnswer(area.data(), function, subfunction, data, dataCapacity, length, status);
}

}  // namespace corvane::link
