// COMn names on Linux: links com1, com2, ... in a device directory point at the devices
// (/dev/ttyUSB0, /dev/pts/7); real serial devices without a link get the lowest free numbers.
#pragma once

#include <string>
#include <vector>

namespace corvane::platform {

// $CORVANE_DOSDEVICES, else $XDG_CONFIG_HOME/corvane/dosdevices (XDG default ~/.config).
std::string DosDevicesDir();

struct ComPortEntry {
    int number = 0;       // n of COMn
    std::string name;     // "COMn"
    std::string device;   // what it opens
    bool linked = false;  // named by a link in the device directory
};

// Linked ports and found devices, in the order of their numbers.
std::vector<ComPortEntry> EnumerateComPorts();

// 0 when text is not "COM" (any case) followed by a decimal number from 1 to 255.
int ComNumber(const std::string& text);

// The device behind COMn: a link, else a found device given that number, else /dev/ttyS<n-1>.
std::string ResolveComPort(int number);

// Creates or replaces the link comN -> device (creating the directory). False with a reason.
bool SetComLink(int number, const std::string& device, std::string* error = nullptr);

}  // namespace corvane::platform
