// Replacing the server program: upload the new file (under a temporary name unless caching is
// off), have the server put it in place, stop the server.
#pragma once

#include <string>

#include "cvclient/remote/session.h"

namespace corvane::remote {

// 0 on success; 15 port closed; -1 name longer than 12 characters; the code of a failed or
// refused drive or directory change (nothing has been sent to replace then); 22 source unreadable;
// 25 no room; the failing transfer's code. source is a local path, destination a remote one (C:\ or
// C:\SERVER).
int UpdateSerFile(Session& s, const std::string& source, const std::string& destination);

// The upload name in cached mode: the last three characters replaced by "new" (CV.EXE: CV.new).
std::string CachedName(const std::string& name);

}  // namespace corvane::remote
