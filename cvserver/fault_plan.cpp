/*
 * Parses fault rules of the form NAME=WHAT:TIMES and hands them out one firing at a time. Add
 * checks the whole rule before storing it. Upload and download rules are keyed by block number.
 * Silent and bad-crc rules are keyed by function and subfunction packed into one number. Take
 * scans the rules in the order they were added and spends the first live match, so two rules with
 * the same key fire one after the other.
 */
#include "cvserver/fault_plan.h"

#include <charconv>

namespace corvane::server {
namespace {

bool ParseNumber(std::string_view text, int base, uint32_t& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out, base);
    // from_chars stops at the first character it cannot use, so the p == end test rejects trailing
    // text such as "3x". A number too large for 32 bits sets ec and fails.
    return ec == std::errc() && p == end && !text.empty();
}

}  // namespace

bool FaultPlan::Add(std::string_view text, std::string& error) {
    // The reason is set up front and cleared only on success, so every early false leaves it in
    // place.
    error = "bad fault '" + std::string(text) + "'";
    const size_t eq = text.find('=');
    // TIMES follows the last colon; colon < eq rejects text such as "a:1=b".
    const size_t colon = text.rfind(':');
    if (eq == std::string_view::npos || colon == std::string_view::npos || colon < eq) return false;
    const std::string_view name = text.substr(0, eq);
    const std::string_view what = text.substr(eq + 1, colon - eq - 1);
    Rule rule{};
    // A count of zero is refused, as such a rule could never fire.
    if (!ParseNumber(text.substr(colon + 1), 10, rule.left) || rule.left == 0) return false;
    if (name == "upload-crc" || name == "download-crc") {
        rule.kind = name == "upload-crc" ? Kind::UploadCrc : Kind::DownloadCrc;
        if (!ParseNumber(what, 10, rule.key) || rule.key == 0) return false;
    } else if (name == "silent" || name == "bad-crc") {
        rule.kind = name == "silent" ? Kind::Silent : Kind::BadCrc;
        const size_t slash = what.find('/');
        uint32_t fn = 0, sub = 0;
        if (slash == std::string_view::npos || !ParseNumber(what.substr(0, slash), 16, fn) ||
            !ParseNumber(what.substr(slash + 1), 16, sub) || fn > 0xFF || sub > 0xFF)
            return false;
        // The rule silent=4/17:2 is keyed on 0x0417 and fires twice.
        rule.key = Code(uint8_t(fn), uint8_t(sub));
    } else {
        return false;
    }
    rules_.push_back(rule);
    error.clear();
    return true;
}

bool FaultPlan::Take(Kind kind, uint32_t key) {
    for (Rule& r : rules_) {
        // Spent rules stay in the list and are skipped by the left > 0 test.
        if (r.kind == kind && r.key == key && r.left > 0) {
            --r.left;
            return true;
        }
    }
    return false;
}

}  // namespace corvane::server
