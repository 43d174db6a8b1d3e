/*
 * Builds the drive list from operator directories and maps request names onto Locations. Each
 * directory is opened once as an O_PATH descriptor and stored with its canonical path. Resolve
 * works on names alone: it splits on either slash, drops "." and empty steps, and pops a step on
 * "..". It refuses any ".." at a drive root, so a Location's steps never lead above its root.
 * Relative and HostPath turn a Location back into a path, relative to the drive's descriptor or on
 * the host. Letters are compared upper-cased throughout.
 */
#include "cvserver/drive_table.h"

#include <fcntl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "protocol/result_codes.h"

namespace corvane::server {

bool DriveTable::Add(char letter, const std::string& dir, std::string& error) {
    // The drive directory itself is the operator's choice; everything below it is confined.
    platform::UniqueFd fd(open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // realpath is only tried after the open succeeded, so when the open fails, errno and the error
    // text describe the open.
    char* real = fd.Valid() ? realpath(dir.c_str(), nullptr) : nullptr;
    if (!real) {
        error = dir + ": " + std::strerror(errno);
        return false;
    }
    Drive d;
    d.letter = char(std::toupper(static_cast<unsigned char>(letter)));
    // The canonical path is stored, not the text given, so HostPath builds on resolved names.
    d.dir = real;
    std::free(real);
    d.fd = std::move(fd);
    // No check for a letter already in use: both entries stay, and Find and MarkFlash act on the
    // first.
    drives_.push_back(std::move(d));
    return true;
}

bool DriveTable::MarkFlash(char letter) {
    for (Drive& d : drives_) {
        if (d.letter == std::toupper(static_cast<unsigned char>(letter))) {
            d.flash = true;
            return true;
        }
    }
    return false;
}

const Drive* DriveTable::Find(char letter, size_t* index) const {
    const char up = char(std::toupper(static_cast<unsigned char>(letter)));
    for (size_t i = 0; i < drives_.size(); ++i) {
        if (drives_[i].letter == up) {
            if (index) *index = i;
            return &drives_[i];
        }
    }
    return nullptr;
}

int DriveTable::Resolve(std::string_view name, const Location& base, Location& out) const {
    // The system would end the name at the zero byte: another file than the one asked for.
    if (name.find('\0') != std::string_view::npos) return rc::kBadParameters;
    Location where = base;
    // A drive prefix always starts at that drive's root, so "D:" alone gives D's root and "D:x"
    // gives x below it.
    if (name.size() >= 2 && name[1] == ':') {
        size_t index = 0;
        if (!Find(name[0], &index)) return rc::kForbidden;
        where = Location{index, {}};
        name.remove_prefix(2);
    } else if (!name.empty() && (name[0] == '\\' || name[0] == '/')) {
        where.parts.clear();
    }
    size_t start = 0;
    // The <= makes the step after the last separator count too. An empty name runs once with an
    // empty step and returns base unchanged.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view step = name.substr(start, end - start);
        if (step == "..") {
            // From base [DOS], "..\.." pops DOS, then finds no parts left and fails the whole
            // resolution.
            if (where.parts.empty()) return rc::kForbidden;
            where.parts.pop_back();
        } else if (!step.empty() && step != ".") {
            where.parts.emplace_back(step);
        }
        start = end + 1;
    }
    out = std::move(where);
    return rc::kOk;
}

std::string DriveTable::Relative(const Location& where) {
    if (where.parts.empty()) return ".";
    std::string rel;
    for (const auto& p : where.parts) {
        if (!rel.empty()) rel += '/';
        rel += p;
    }
    return rel;
}

std::string DriveTable::HostPath(const Location& where) const {
    // The drive index is not checked here; where.drive must be an index into this table.
    std::string path = drives_[where.drive].dir;
    for (const auto& p : where.parts) path += "/" + p;
    return path;
}

}  // namespace corvane::server
