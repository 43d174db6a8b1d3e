// Download: fetching the remote selection into the local panel's directory block by block,
// each block checked against its CRC-32 and asked for again when the check fails.
#pragma once

#include <cstdint>
#include <string>

#include "cvclient/remote/session.h"

namespace corvane::remote {

// Files announced larger than this are refused like a buffer that cannot be allocated.
inline constexpr uint32_t kMaxDownloadSize = 512u * 1024 * 1024;

// One file; 37 when the receive buffer is refused, otherwise 0 (errors have been reported).
int GetFileFromSer(Session& s, const std::string& remoteName, const std::string& localPath);
// The same, telling how it ended: 0 when the whole file is in place under localPath, else the
// code that stopped it (the server's, a transport code, 57 for a cancel, 60 for the local file).
// The local file is touched only once the server has announced the file; see DownloadTarget.
int FetchFile(Session& s, const std::string& remoteName, const std::string& localPath);

// The longest name the local file system takes, in bytes.
inline constexpr size_t kMaxLocalName = 255;
// A remote name is usable as a local file name in the download directory: not empty, not too
// long, not "." or "..", no "/" and no zero byte.
bool IsSafeLocalName(const std::string& name);

}  // namespace corvane::remote
