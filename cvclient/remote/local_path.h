// Paths on the client's side of the line.
#pragma once

#include <string>

namespace corvane::remote {

// The name after the last "/" or "\" of a local path (all of it without one).
std::string LocalFileName(const std::string& path);

}  // namespace corvane::remote
