/*
 * Renders a logged request frame as its function and subfunction in hex, then the payload.
 */
#include "cvclient/remote/tests/remote_fixture.h"

#include "protocol/hex_field.h"

namespace corvane::remote::testing {

std::string Describe(const RequestFrame& f) {
    return HexDigits(f.function, 8) + " " + HexDigits(f.subfunction, 8) + " " + f.payload;
}

}  // namespace corvane::remote::testing
