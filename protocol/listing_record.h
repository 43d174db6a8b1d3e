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

// One record as the server writes it.
std::string ListingRecord(std::string_view name, uint32_t size);

// Reads listing data into names/sizes (capacity slots each): a record's slot is written when its
// "," is seen and the record counts once its ";" is seen. Returns the number of records counted,
// at most capacity.
int ParseListing(std::string_view data, std::string* names, uint32_t* sizes, int capacity);

}  // namespace corvane
