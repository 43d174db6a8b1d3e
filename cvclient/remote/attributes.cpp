/*
 * Reads, edits and writes the DOS attributes of a remote file. GetSerAttributes asks the server
 * for the value as eight hex digits, TicksFromValue turns it into four boxes for the dialog,
 * ApplyTicks folds the boxes back into the value and SetSerAttributes sends the value with the
 * name. EditSelectedAttributes runs this whole round and fetches the remote list again afterwards.
 */
#include "cvclient/remote/attributes.h"

#include "cvclient/remote/exchange_steps.h"
#include "cvclient/remote/listing.h"
#include "protocol/code_pages.h"
#include "protocol/command_catalogue.h"
#include "protocol/hex_field.h"
#include "protocol/result_codes.h"

namespace corvane::remote {
namespace {

// Only upper-case digits count, so an answer in lower case is not read as a value.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

AttrTicks TicksFromValue(uint32_t value) {
    AttrTicks ticks{};
    // Box i is ticked when bit kAttrBits[i] is set: 0x21 ticks the first box (0x01) and the last
    // (0x20).
    for (size_t i = 0; i < ticks.size(); ++i) ticks[i] = (value & kAttrBits[i]) != 0;
    return ticks;
}

uint32_t ApplyTicks(uint32_t value, const AttrTicks& ticks) {
    for (size_t i = 0; i < ticks.size(); ++i)
        value = ticks[i] ? value | kAttrBits[i] : value & (0xFFu - kAttrBits[i]);
    return value;
}

bool GetSerAttributes(Session& s, const std::string& name, uint32_t& value) {
    value = 0;
    Session::Guard guard(s);
    if (!guard) return false;
    const Reply r = Exchange(s, cmd::kDrives, cmd::kGetAttributes, ToWin1251(name));
    if (!r.Ok()) return false;
    // A refusal (a missing name) is said; a value without its eight digits is no value either.
    ReportResult(s, r.status);
    // Only an answer with code 0 that lacks its digits is reported here, as a server error; a
    // nonzero code gets no second report.
    bool digits = r.Code() == 0 && r.data.size() >= 8;
    for (size_t i = 0; digits && i < 8; ++i) digits = IsHexDigit(r.data[i]);
    if (!digits) {
        if (r.Code() == 0) s.ReportError(rc::kServerError);
        return false;
    }
    // Only the low 16 bits of the parsed value are kept.
    value = ParseHex8(r.data.substr(0, 8)) & 0xFFFF;
    return true;
}

void SetSerAttributes(Session& s, uint32_t value, const std::string& name) {
    Session::Guard guard(s);
    if (!guard) return;
    const Reply r = Exchange(s, cmd::kDrives, cmd::kSetAttributes, Hex8(value) + ToWin1251(name));
    if (r.Ok()) ReportResult(s, r.status);
}

void EditSelectedAttributes(Session& s) {
    std::string name = s.SelectedSerItem;
    // Nothing runs without a selection, while a panel is already open, or when PlaceKnown is
    // false.
    if (name.empty() || s.AttrPanelOpen || !PlaceKnown(s)) return;
    uint32_t value = 0;
    {
        Session::Guard guard(s);
        // Without the file's value a new one would be built from nothing.
        if (!guard || !GetSerAttributes(s, name, value)) return;
    }
    AttrTicks ticks = TicksFromValue(value);
    // The flag stays set for the whole wait in the dialog, so a second call returns at once.
    s.AttrPanelOpen = true;
    const bool set = s.ui.ShowAttrDialog(name, ticks);
    s.AttrPanelOpen = false;
    if (!set) return;
    Session::Guard guard(s);
    if (!guard) return;
    SetSerAttributes(s, ApplyTicks(value, ticks), name);
    GetSerFileList(s);
}

}  // namespace corvane::remote
