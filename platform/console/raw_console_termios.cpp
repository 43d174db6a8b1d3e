#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iterator>

#include "platform/console/raw_console.h"

namespace corvane::platform {
namespace {

// One terminal at a time can be raw; the signal handler and the exit hook need its settings
// without touching the object.
volatile sig_atomic_t g_rawActive = 0;
int g_rawFd = -1;
termios g_saved{};

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous[sizeof(kEndingSignals) / sizeof(kEndingSignals[0])];
bool g_installed[sizeof(kEndingSignals) / sizeof(kEndingSignals[0])];

void RestoreSaved() {
    if (g_rawActive) {
        tcsetattr(g_rawFd, TCSANOW, &g_saved);
        g_rawActive = 0;
    }
}

// Restores the terminal, then lets the signal do what it would have done without us: the
// signal is blocked while this runs, so the raised one reaches the previous action afterwards.
void OnEndingSignal(int sig) {
    RestoreSaved();
    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
        if (kEndingSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
    raise(sig);
}

void InstallSignalHandlers() {
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
        struct sigaction current {};
        g_installed[i] = false;
        if (sigaction(kEndingSignals[i], nullptr, &current) != 0) continue;
        if (current.sa_handler == SIG_IGN) continue;  // e.g. SIGHUP under nohup stays ignored
        struct sigaction ours {};
        ours.sa_handler = OnEndingSignal;
        sigemptyset(&ours.sa_mask);
        g_installed[i] = sigaction(kEndingSignals[i], &ours, &g_previous[i]) == 0;
    }
}

void RemoveSignalHandlers() {
    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
        if (g_installed[i]) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
}

void RegisterExitHook() {
    static const bool registered = std::atexit(RestoreSaved) == 0;
    (void)registered;
}

// The settings that raw mode applies to a terminal whose settings were saved.
termios RawSettings(const termios& saved, RawConsoleOptions options) {
    termios t = saved;
    t.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK | BRKINT | PARMRK);
    t.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN);
    if (options.keepInterruptKeys) {
        t.c_lflag |= ISIG;
        // Ctrl+Z is a key (26) like on a PC console; stopping would leave the terminal raw.
        t.c_cc[VSUSP] = _POSIX_VDISABLE;
    } else {
        t.c_lflag &= ~tcflag_t(ISIG);
    }
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

}  // namespace

RawConsole::RawConsole(int fd, RawConsoleOptions options) {
    if (g_rawActive || !isatty(fd)) return;
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) return;
    const termios raw = RawSettings(saved, options);
    g_saved = saved;
    g_rawFd = fd;
    RegisterExitHook();
    InstallSignalHandlers();
    g_rawActive = 1;
    if (tcsetattr(fd, TCSANOW, &raw) != 0) {
        g_rawActive = 0;
        RemoveSignalHandlers();
        return;
    }
    active_ = true;
}

RawConsole::~RawConsole() {
    if (!active_) return;
    RestoreSaved();
    RemoveSignalHandlers();
}

}  // namespace corvane::platform
