/*
 * Returns the part of a local path after its last slash or backslash.
 */
#include "cvclient/remote/local_path.h"

namespace corvane::remote {

std::string LocalFileName(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

}  // namespace corvane::remote
