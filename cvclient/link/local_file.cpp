/*
 * Reads chunks of a local file for sending. The request is first cut to the bytes left, so nothing
 * is asked for past the end of the file.
 */
#include "cvclient/link/local_file.h"

#include "protocol/result_codes.h"

namespace corvane::link {

int64_t FileLength(std::FILE* file) {
    const off_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
    const off_t end = ftello(file);
    fseeko(file, here, SEEK_SET);
    return int64_t(end);
}

int ReadFileChunk(std::FILE* file, void* buffer, uint32_t& count) {
    if (!file) return rc::kFileNotOpen;
    const int64_t rest = FileLength(file) - int64_t(ftello(file));
    // Example: with 100 bytes left and 4096 asked, count becomes 100. At the end of the file, or
    // when the length cannot be told, count becomes 0 and the call reports kFileReadError.
    if (rest < int64_t(count)) count = rest > 0 ? uint32_t(rest) : 0;
    const bool whole = count > 0 && std::fread(buffer, count, 1, file) == 1;
    return whole ? rc::kOk : rc::kFileReadError;
}

}  // namespace corvane::link
