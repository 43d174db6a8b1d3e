/*
 * Turns the progress window's calls into event strings and filters the recorded event list.
 * ShowProgress records the event and then hands the progress to a test's onProgress hook. Only and
 * Reports select events by prefix. Strip removes the time-stamp part of a message, which is
 * everything up to the first " > ".
 */
#include "cvclient/remote/tests/recording_ui.h"

#include "cvclient/remote/upload.h"
#include "protocol/result_codes.h"

namespace corvane::remote::testing {

void RecordingUi::ShowProgress(const BlockProgress& p) {
    // With no CRC errors the event ends in plain "CPS". The byte rate is left out because it
    // varies from run to run.
    events.push_back("progress " + std::to_string(p.blocksDone) + "/" +
                     std::to_string(p.blocksTotal) + " " +
                     (p.crcErrors ? RateText(p.crcErrors, 0) : std::string("CPS")));
    // The hook runs after the event is recorded, so a test can cancel or stop the server at a
    // known block.
    if (onProgress) onProgress(p);
}

std::vector<std::string> RecordingUi::Only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
}

std::vector<std::string> RecordingUi::Reports() const {
    std::vector<std::string> out;
    // substr(7) drops the "report " prefix, leaving the message alone.
    for (const auto& e : Only("report ")) out.push_back(e.substr(7));
    return out;
}

std::string RecordingUi::Strip(const std::string& text) {
    const size_t at = text.find(" > ");
    // Text without " > " is returned unchanged; otherwise the three separator characters are
    // skipped too.
    return at == std::string::npos ? text : text.substr(at + 3);
}

std::string Reported(int code) {
    return ResultText(code);
}

}  // namespace corvane::remote::testing
