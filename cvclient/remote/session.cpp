/*
 * Counts nested entry points and window calls that pump events, so the busy guard can refuse
 * re-entry. Pumping raises pumping_ for the length of one window call, and its local destructor
 * lowers it again even if the call throws. A Guard refuses only when an operation already holds
 * one and events are being pumped at that moment.
 */
#include "cvclient/remote/session.h"

namespace corvane::remote {

template <typename F>
auto Session::Pumping(F&& f) {
    ++pumping_;
    struct Leave {
        int& n;
        ~Leave() { --n; }
    } leave{pumping_};
    return f();
}

void Session::Delay(int ms) {
    Pumping([&] { ui.Delay(ms); });
}

void Session::ProcessEvents() {
    Pumping([&] { ui.ProcessEvents(); });
}

void Session::ShowProgress(const BlockProgress& progress) {
    Pumping([&] { ui.ShowProgress(progress); });
}

MessageAnswer Session::ShowMessage(const std::string& text, const std::string& caption,
                                   MessageIcon icon, MessageButtons buttons) {
    return Pumping([&] { return ui.ShowMessage(text, caption, icon, buttons); });
}

std::string Session::ShowNamePrompt() {
    return Pumping([&] { return ui.ShowNamePrompt(); });
}

// Example: an operation holds a guard (depth_ 1) and calls ShowProgress (pumping_ 1), so a click
// handler that starts another entry point is refused. A direct nested call made while pumping_ is
// 0 passes and raises depth_ to 2.
Session::Guard::Guard(Session& s) : s_(s), entered_(!(s.depth_ > 0 && s.pumping_ > 0)) {
    if (entered_) ++s_.depth_;
}

Session::Guard::~Guard() {
    // A refused guard never raised depth_, so it must not lower it.
    if (entered_) --s_.depth_;
}

}  // namespace corvane::remote
