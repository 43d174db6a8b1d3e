#include "talk/tests/test_network.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace corvane::talk::testing {
namespace {

constexpr char kPrefix[] = "cvtalk-";

bool ProcessAlive(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

// Namespaces left by a test run that was killed before it could remove them.
void RemoveStaleNamespaces() {
    DIR* dir = opendir("/var/run/netns");
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(kPrefix, 0) != 0) continue;
        const pid_t owner = pid_t(std::atol(name.c_str() + std::strlen(kPrefix)));
        if (owner > 0 && !ProcessAlive(owner)) stale.push_back(name);
    }
    closedir(dir);
    for (const auto& name : stale) RunCommand({"ip", "netns", "delete", name});
}

}  // namespace

bool RunCommand(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TestNetwork::TestNetwork(int count) {
    if (geteuid() != 0) {
        error_ = "network namespaces need root";
        return;
    }
    RemoveStaleNamespaces();
    if (!Build(count) && error_.empty()) error_ = "ip failed";
}

bool TestNetwork::Build(int count) {
    static std::atomic<int> serial{0};
    const std::string base = kPrefix + std::to_string(getpid()) + "-" + std::to_string(serial++);
    for (int i = 0; i < count; ++i) {
        const std::string name = base + char('a' + i);
        if (!RunCommand({"ip", "netns", "add", name})) {
            error_ = "ip netns add " + name + " failed";
            return false;
        }
        names_.push_back(name);
        if (!RunCommand({"ip", "-n", name, "link", "set", "lo", "up"})) return false;
    }
    if (count < 2) return true;
    // The veth ends are made right inside the namespaces, so their names cannot clash.
    if (!RunCommand({"ip", "link", "add", "talk0", "netns", names_[0], "type", "veth", "peer",
                     "name", "talk0", "netns", names_[1]}))
        return false;
    for (int i = 0; i < 2; ++i) {
        const std::string& ns = names_[size_t(i)];
        if (!RunCommand({"ip", "-n", ns, "addr", "add", Address(i) + "/24", "dev", "talk0"}) ||
            !RunCommand({"ip", "-n", ns, "link", "set", "talk0", "up"}) ||
            // The limited broadcast needs a route; on a LAN the default route gives it one.
            !RunCommand({"ip", "-n", ns, "route", "add", "default", "dev", "talk0"}))
            return false;
    }
    return true;
}

TestNetwork::~TestNetwork() {
    for (const auto& name : names_) RunCommand({"ip", "netns", "delete", name});
}

int TestNetwork::SocketIn(int host, int type) const {
    // Entering a network namespace changes only the calling thread, so a helper thread does
    // it; the socket keeps that namespace for its whole life.
    int fd = -1;
    std::thread helper([&] {
        const int nsFd = open(("/var/run/netns/" + Name(host)).c_str(), O_RDONLY | O_CLOEXEC);
        if (nsFd < 0) return;
        if (setns(nsFd, CLONE_NEWNET) == 0) fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
        close(nsFd);
    });
    helper.join();
    return fd;
}

UnansweredPort::UnansweredPort(const TestNetwork& net, uint16_t port) {
    listener_ = net.SocketIn(0, SOCK_STREAM);
    filler_ = net.SocketIn(1, SOCK_STREAM);
    if (listener_ < 0 || filler_ < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    // A backlog of 0 holds one connection; the kernel drops SYNs while it is full.
    if (listen(listener_, 0) != 0) return;
    inet_pton(AF_INET, net.Address(0).c_str(), &address.sin_addr);
    if (connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    // Full only once the filler is in the accept queue, not while its handshake ends.
    pollfd ready{listener_, POLLIN, 0};
    ok_ = poll(&ready, 1, 10000) == 1;
}

UnansweredPort::~UnansweredPort() {
    if (listener_ >= 0) close(listener_);
    if (filler_ >= 0) close(filler_);
}

}  // namespace corvane::talk::testing
