// The records of a directory listing: "NAME,SIZE8HEX;" one after another, in code page 866.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// Kinds of the listing request (its parameter, eight hexadecimal digits).
inline constexpr uint8_t kListDirectories = 0x02;
inline constexpr uint8_t kListFiles = 0x04;
inline constexpr uint8_t kListEnd = 0x0F;

inline constexpr int kMaxListingRecords = 255;
inline constexpr char kListingFieldEnd = ',';
inline constexpr char kListingRecordEnd = ';';

// A name that a DOS client, asking for it, gets as itself, and its code page 866 form: no path
// separator, drive colon or wildcard, no control character, no leading dot (hidden names, the
// server's temporaries, and "..\\X", which a client would resolve one directory up), nothing
// that code page 866 cannot carry unchanged, no "," or ";" and at most 254 bytes.
bool ListableName(const std::string& name, std::string& wire);

// One record as the server writes it.
std::string ListingRecord(std::string_view name, uint32_t size);

// Reads listing data into names/sizes (capacity slots each): a record's slot is written when its
// "," is seen and the record counts once its ";" is seen. Returns the number of records counted,
// at most capacity.
int ParseListing(std::string_view data, std::string* names, uint32_t* sizes, int capacity);

}  // namespace corvane
