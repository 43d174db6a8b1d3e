// What a request gets back: a status byte and, with bit 7 set, data.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/frame_codec.h"

namespace corvane::server {

struct Answer {
    uint8_t status = 0;
    std::string data;

    static Answer Code(int code) { return {uint8_t(code & kResultMask), {}}; }
    static Answer Data(std::string data, int code = 0) {
        return {uint8_t(kDataFollows | (code & kResultMask)), std::move(data)};
    }
};

}  // namespace corvane::server
