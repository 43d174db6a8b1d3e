// DOS attributes of a remote file: read them, let the user tick read-only, hidden, system and
// archive, write the new value back with a name the user may have edited.
#pragma once

#include <cstdint>
#include <string>

#include "cvclient/remote/session.h"

namespace corvane::remote {

inline constexpr uint32_t kAttrBits[4] = {0x01, 0x02, 0x04, 0x20};

AttrTicks TicksFromValue(uint32_t value);
// Each ticked box sets its bit; each unticked one clears it with the mask 0xFF - bit taken as a
// whole 32-bit number, so the bits above the low eight go as soon as one box is unticked.
uint32_t ApplyTicks(uint32_t value, const AttrTicks& ticks);

// Reads the attribute value of name; false when the answer failed or carried fewer than eight
// digits (value is then 0).
bool GetSerAttributes(Session& s, const std::string& name, uint32_t& value);
void SetSerAttributes(Session& s, uint32_t value, const std::string& name);

// "Атрибуты" on the selected file. One panel at a time; while it waits, other commands may run.
void EditSelectedAttributes(Session& s);

}  // namespace corvane::remote
