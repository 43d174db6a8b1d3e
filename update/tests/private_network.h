// Puts the calling process into a network namespace of its own with only the loopback device
// up, so that a test may listen on port 21 and no other host is reachable.
#pragma once

#include <string>

namespace corvane::update::testing {

// Once per process; false with the reason when namespaces are not available here.
bool EnterPrivateNetwork(std::string& why);

}  // namespace corvane::update::testing
