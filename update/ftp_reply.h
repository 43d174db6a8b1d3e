// Reading FTP replies (RFC 959) from a byte source: lines up to LF, the code of the first final
// line (digit first, blank fourth) is the result. Kept apart from the socket so that it can be
// tested and fuzzed on plain bytes.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace corvane::update {

// What a byte source gives instead of a byte.
inline constexpr int kSourceClosed = -1;
inline constexpr int kSourceTimedOut = -2;

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // The next byte (0..255), or kSourceClosed / kSourceTimedOut.
    virtual int NextByte() = 0;
};

// The value of the line's leading decimal digits (0 when it starts otherwise).
int ReplyCode(std::string_view line);

// A final line starts with a digit and has a blank as its fourth character.
bool IsFinalReplyLine(std::string_view line);

// Reads lines into buffer (at least two bytes), each up to and including LF but at most
// buffer.size() - 1 bytes (the rest of a longer line is read as the next line) and zero-terminated,
// until a final line arrives; returns its code. Returns kSourceClosed or kSourceTimedOut when the
// source ends first; the buffer then holds the part of the line read so far.
int ReadFtpReply(ByteSource& source, std::span<char> buffer);

}  // namespace corvane::update
