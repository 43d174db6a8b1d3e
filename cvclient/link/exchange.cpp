#include "cvclient/link/exchange.h"

#include <vector>

#include "protocol/frame_codec.h"
#include "protocol/handshake_tokens.h"
#include "protocol/result_codes.h"

namespace corvane::link {

int SendRequest(PortOperations& port, uint8_t function, uint8_t subfunction,
                std::string_view payload) {
    const auto frame = BuildRequestFrame(function, subfunction, payload);
    if (!frame) return rc::kBadParameters;
    port.PurgeRx();
    return port.WritePort(frame->data(), uint32_t(frame->size()));
}

int ReceiveAnswer(PortOperations& port, uint8_t function, uint8_t subfunction, char* data,
                  size_t dataCapacity, uint32_t& length, uint8_t& status, uint32_t leadMs) {
    // One read of at most the port's buffer; the zeros behind it keep the area whole for the
    // parser when the answer starts behind handshake offers.
    std::vector<uint8_t> area(2 * kAnswerArea, 0);
    uint32_t count = uint32_t(kAnswerArea);
    const int r = port.ReadPortUntil(
        area.data(), count,
        [](const uint8_t* bytes, size_t n) {
            const size_t skip = LeadingOffers(bytes, n);
            const size_t whole = AnswerFrameLength(bytes + skip, n - skip);
            return whole != 0 && n - skip >= whole;
        },
        leadMs);
    if (r) return r;
    // Offers and nothing after them: no answer came.
    if (OnlyOffers(area.data(), count)) return rc::kReadFailed;
    const size_t skip = LeadingOffers(area.data(), count);
    return ParseAnswer(area.data() + skip, function, subfunction, data, dataCapacity, length,
                       status);
}

}  // namespace corvane::link
