/*
 * Checks names for a listing, writes one "NAME,SIZE;" record per entry and reads records back into
 * parallel arrays.
 */
#include "protocol/listing_record.h"

#include "protocol/code_pages.h"
#include "protocol/hex_field.h"

namespace corvane {

bool ListableName(const std::string& name, std::string& wire) {
    if (name.empty() || name[0] == '.') return false;
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\' || c == ':' || c == '/' || c == '*' || c == '?')
            return false;
    wire = Win2Dos(name);
    // The round trip rejects any name with a character that code page 866 turns into '_', such as
    // "€".
    return Dos2Win(wire) == name &&
           wire.find_first_of({kListingFieldEnd, kListingRecordEnd}) == std::string::npos &&
           wire.size() <= 254;
}

std::string ListingRecord(std::string_view name, uint32_t size) {
    std::string record(name);
    record += kListingFieldEnd;
    record += Hex8(size);
    record += kListingRecordEnd;
    return record;
}

int ParseListing(std::string_view data, std::string* names, uint32_t* sizes, int capacity) {
    size_t start = 0;
    int count = 0;
    for (size_t i = 0; i < data.size() && count < capacity; ++i) {
        if (data[i] == kListingFieldEnd) {
            names[count] = std::string(data.substr(start, i - start));
            // The size is read from the eight bytes after the comma; "A,0000000C;" gives name "A"
            // and size 12.
            sizes[count] = ParseHex8(data.substr(i + 1, 8));
        } else if (data[i] == kListingRecordEnd) {
            // The next name starts after the semicolon.
            start = i + 1;
            ++count;
        }
    }
    return count;
}

}  // namespace corvane
