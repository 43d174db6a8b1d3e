/*
 * Maps COMn names to serial devices on Linux. Symlinks named comN in a per-user directory take
 * their numbers first. Devices found in /dev (real ttyS ports, then ttyUSB, then ttyACM, each
 * group in numeric order) fill the lowest free numbers unless a link already points at them.
 * ResolveComPort searches that list and falls back to /dev/ttyS<n-1>. SetComLink writes a link by
 * creating a temporary symlink and renaming it over the old one.
 */
#include "platform/dosdevices/com_names.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace corvane::platform {
namespace fs = std::filesystem;
namespace {

// "ttyUSB12" with prefix "ttyUSB" -> 12; -1 when the rest is not a number.
int SuffixNumber(const std::string& name, const std::string& prefix) {
    // The name must be longer than the prefix, so the bare prefix gives -1; the n > 100000 check
    // stops before the next digit could overflow int.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    int n = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || n > 100000) return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// A ttyS node exists for every possible UART; only those with a known UART type are real.
bool IsRealUart(const std::string& name) {
    std::ifstream type("/sys/class/tty/" + name + "/type");
    int t = 0;
    // A missing file or unreadable number fails the read and counts as no UART, and so does type
    // 0.
    return static_cast<bool>(type >> t) && t != 0;
}

std::vector<std::string> FoundDevices() {
    std::vector<std::string> found;
    for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"}) {
        // A map per prefix orders devices by number (ttyS2 before ttyS10), which directory order
        // does not.
        std::map<int, std::string> byNumber;
        std::error_code ec;
        // With an error code, an unreadable /dev simply yields no entries.
        for (const auto& e : fs::directory_iterator("/dev", ec)) {
            const std::string name = e.path().filename().string();
            const int n = SuffixNumber(name, prefix);
            if (n < 0) continue;
            if (std::string(prefix) == "ttyS" && !IsRealUart(name)) continue;
            byNumber[n] = e.path().string();
        }
        for (auto& [n, path] : byNumber) found.push_back(path);
    }
    return found;
}

std::map<int, std::string> Links() {
    std::map<int, std::string> links;
    const fs::path dir = DosDevicesDir();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const int n = ComNumber(e.path().filename().string());
        // Only symlinks whose names ComNumber accepts, com1 to com255 in any case, count; a plain
        // file named com3 is skipped.
        if (n == 0 || !fs::is_symlink(e.symlink_status(ec))) continue;
        fs::path target = fs::read_symlink(e.path(), ec);
        if (ec) continue;
        // A relative target is resolved from the link directory, as the system resolves symlinks,
        // so later path comparisons use the full path.
        if (target.is_relative()) target = dir / target;
        links[n] = target.string();
    }
    return links;
}

}  // namespace

std::string DosDevicesDir() {
    // An empty variable counts as unset here and for XDG_CONFIG_HOME.
    if (const char* d = std::getenv("CORVANE_DOSDEVICES"); d && *d) return d;
    std::string base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        base = x;
    } else {
        const char* home = std::getenv("HOME");
        // With no HOME either, the base becomes /.config at the root.
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/corvane/dosdevices";
}

int ComNumber(const std::string& text) {
    // Four to six characters: COM plus one to three digits.
    if (text.size() < 4 || text.size() > 6) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(text[size_t(i)])) != "COM"[i]) return 0;
    int n = 0;
    for (size_t i = 3; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
        n = n * 10 + (text[i] - '0');
    }
    // A leading zero is rejected, so COM01 is not another name for COM1; COM256 parses to 256 and
    // fails the range.
    return (text[3] != '0' && n >= 1 && n <= 255) ? n : 0;
}

std::vector<ComPortEntry> EnumerateComPorts() {
    std::map<int, ComPortEntry> ports;
    // Links go in first at their own numbers and are marked linked.
    for (auto& [n, device] : Links()) ports[n] = {n, "COM" + std::to_string(n), device, true};
    int next = 1;
    for (const std::string& device : FoundDevices()) {
        const bool linked = std::any_of(ports.begin(), ports.end(), [&](const auto& p) {
            std::error_code ec;
            // A found device is skipped when a link names it by the same path or points at the
            // same file; an error from equivalent counts as no match.
            return p.second.device == device || fs::equivalent(p.second.device, device, ec);
        });
        if (linked) continue;
        while (ports.count(next)) ++next;
        // Devices beyond number 255 get no name.
        if (next > 255) break;
        ports[next] = {next, "COM" + std::to_string(next), device, false};
    }
    std::vector<ComPortEntry> out;
    for (auto& [n, e] : ports) out.push_back(e);
    return out;
}

std::string ResolveComPort(int number) {
    for (const auto& e : EnumerateComPorts())
        if (e.number == number) return e.device;
    // A number with neither a link nor a device maps to the traditional serial name, so 250 gives
    // /dev/ttyS249.
    return "/dev/ttyS" + std::to_string(number - 1);
}

bool SetComLink(int number, const std::string& device, std::string* error) {
    const fs::path dir = DosDevicesDir();
    std::error_code ec;
    // A failure here is not reported on its own; it surfaces when the symlink cannot be created.
    fs::create_directories(dir, ec);
    const fs::path link = dir / ("com" + std::to_string(number));
    const fs::path temp = dir / (".com" + std::to_string(number) + ".new");
    // Removes a temporary left by an earlier failed call, since create_symlink fails when the name
    // exists.
    fs::remove(temp, ec);
    fs::create_symlink(device, temp, ec);
    // rename replaces an existing link in one step, so a reader sees the old target or the new
    // one.
    if (!ec) fs::rename(temp, link, ec);
    if (ec) {
        if (error) *error = link.string() + ": " + ec.message();
        // Reuses ec for cleanup only after its message has been taken.
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace corvane::platform
