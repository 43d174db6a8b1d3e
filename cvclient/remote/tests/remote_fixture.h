// A session on COM1 whose other end is a pseudo-terminal with a scripted peer, recording what
// the operations did to the window.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "cvclient/link/error_report.h"
#include "cvclient/link/port_operations.h"
#include "cvclient/link/tests/pty_line.h"
#include "cvclient/remote/session.h"
#include "cvclient/remote/tests/fake_peer.h"
#include "cvclient/remote/tests/recording_ui.h"

namespace corvane::remote::testing {

class RemoteFixture : public ::testing::Test {
  public:
    void SetUp() override {
        port.PortNumber = 1;
        port.RxTimeout = 200;
        // The scripted peer stands for a line without a rate of its own.
        port.PaceWrites = false;
        ASSERT_TRUE(port.ReopenPort());
    }
    void Peer(FakePeer::Handler handler) {
        peer = std::make_unique<FakePeer>(line, std::move(handler));
    }
    std::vector<FakePeer::Logged> Requests() { return peer->Requests(); }

    link::testing::PtyLine line;
    RecordingUi ui;
    link::ErrorReporter reporter{&ui};
    link::PortOperations port{reporter};
    Session s{port, ui};
    std::unique_ptr<FakePeer> peer;
};

// "FF SS payload" of a logged request, function and subfunction in hex.
std::string Describe(const RequestFrame& f);

}  // namespace corvane::remote::testing
