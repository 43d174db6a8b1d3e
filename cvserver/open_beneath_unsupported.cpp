// Systems without openat2: nothing can be opened with the guarantee, so nothing is.
#include <cerrno>

#include "cvserver/open_beneath.h"

namespace corvane::server {

int OpenBeneath(int, const std::string&, int, mode_t) {
    return -ENOSYS;
}

bool OpenBeneathAvailable() {
    return false;
}

}  // namespace corvane::server
