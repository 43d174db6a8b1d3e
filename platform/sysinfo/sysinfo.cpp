/*
 * Compares the CORVANE_PLATFORM environment variable with "win9x"; when the variable is unset, the
 * NT family applies.
 */
#include "platform/sysinfo/sysinfo.h"

#include <cstdlib>
#include <string_view>

namespace corvane::platform {

bool IsNtFamily() {
    const char* family = std::getenv("CORVANE_PLATFORM");
    return !(family && std::string_view(family) == "win9x");
}

}  // namespace corvane::platform
