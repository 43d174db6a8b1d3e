// Network namespaces made by a test and removed with it: one with only its loopback, or two
// joined by a veth pair as two hosts on one link (192.0.2.1 and 192.0.2.2, documentation
// addresses that exist only inside these namespaces).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::talk::testing {

class TestNetwork {
  public:
    // count is 1 or 2. Check Ok() before use.
    explicit TestNetwork(int count);
    ~TestNetwork();
    TestNetwork(const TestNetwork&) = delete;
    TestNetwork& operator=(const TestNetwork&) = delete;

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Name(int host) const { return names_.at(size_t(host)); }
    // The host's address on the link (two hosts only).
    std::string Address(int host) const { return "192.0.2." + std::to_string(host + 1); }

    // A socket of the given type made inside the host's namespace, or -1.
    int SocketIn(int host, int type) const;

  private:
    bool Build(int count);
    std::vector<std::string> names_;
    std::string error_;
};

// A listener on the given port of host 0 whose backlog is already full, so that a further
// connection from host 1 gets no answer at all: its SYNs are dropped, as by a host that is
// switched off. Holds both sockets until it goes.
class UnansweredPort {
  public:
    UnansweredPort(const TestNetwork& net, uint16_t port);
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;
    bool Ok() const { return ok_; }

  private:
    int listener_ = -1;
    int filler_ = -1;
    bool ok_ = false;
};

// Runs a command without a shell; true when it exits with 0.
bool RunCommand(const std::vector<std::string>& argv);

}  // namespace corvane::talk::testing
