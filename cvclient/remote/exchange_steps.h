// The steps every remote command is made of: send a request and report a send error, read its
// answer and report a read error, report the server's result code. Each command combines them
// in its own order with its own pause.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cvclient/remote/session.h"

namespace corvane::remote {

inline constexpr uint8_t kNoStatus = 0xFF;  // the status byte before an answer was read

struct Reply {
    int read = -1;  // ReceiveAnswer's result; -1 while nothing was read
    uint8_t status = kNoStatus;
    uint32_t length = 0;  // L of the answer
    std::string data;     // the data text, up to its first zero byte

    bool Ok() const { return read == 0; }
    int Code() const { return status & 0x3F; }
};

// SendRequest; a non-zero result is reported and returned.
int SendStep(Session& s, uint8_t function, uint8_t subfunction, std::string_view payload);

// ReceiveAnswer into reply; a non-zero result is reported. After a failed read the status
// byte keeps what it held before, as the caller preset it.
int ReadStep(Session& s, uint8_t function, uint8_t subfunction, Reply& reply);

// Reports the result code (low six bits) when the status byte tested with mask is not 0.
void ReportResult(Session& s, uint8_t status, uint8_t mask = 0x3F);

// The common pattern: status preset, send (error reported, the answer is read anyway), the
// command's pause, read (error reported). The caller decides about the result code.
Reply Exchange(Session& s, uint8_t function, uint8_t subfunction, std::string_view payload,
               int waitMs = 0);

}  // namespace corvane::remote
