// A fresh data folder, runtime and web-service state per test, with the
// popups and alerts recorded, and optionally the local web service.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main/appMain.h"
#include "app/net/FacebookManager.h"
#include "app/net/netManager.h"
#include "app/net/netRecords.h"
#include "app/net/sessionManager.h"
#include "corelib/core/analyticsManager.h"
#include "corelib/core/playerBehaviorLog.h"
#include "corelib/net/coreUser.h"
#include "corelib/net/netCore.h"
#include "corelib/net/netHooks.h"
#include "corelib/net/netPlatform.h"
#include "corelib/net/push.h"
#include "corelib/tools/loadSave.h"
#include "engine/analytics.h"
#include "engine/device.h"
#include "engine/facebook.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/net.h"
#include "engine/push.h"
#include "engine/pushwoosh.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/value.h"
#include "support/addresses.h"

#if __has_include("devserver/server.h")
#include "devserver/server.h"
#define WEBSVC_HAVE_DEVSERVER 1
#endif

namespace websvc_test {

struct Alert {
    std::string title, message;
    std::vector<std::string> buttons;
    std::function<void(int)> onClick;
};

inline void resetAll() {
    app::resetWebServices();
    app::resetFacebookManager();
    app::resetSessionManager();
    app::resetNetworkConstants();
    app::installpublished() = false;
    // A fixed language and locale, whatever the machine's environment says.
    auto& d = corelib::platform::testing::device();
    d = {};
    d.language = "en";
    d.country = "US";
    d.locale = "en_US";
    engine::services::resetRecorders();
    engine::device::reset();
}

class WebsvcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        base_ = fs::temp_directory_path() /
                ("kidsapp_websvc_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        fs::create_directories(base_ / "res");
        engine::files::configure((base_ / "res").string(), (base_ / "data").string());
        engine::resetRuntime();
        resetAll();
        // The per-install id lives in this test's documents folder.
        engine::device::setDocumentsDir(engine::files::root(engine::BaseDir::Documents));
        engine::device::setAppInfo("kidsapp", "1.0");
        conf_ = engine::Value(engine::newTable());
        conf_.set("appversion", "3.2");
        conf_.set("fb", engine::Table::object({{"app_id", "fbapp"}, {"fake_token", "fake-fb"}}));
        corelib::platform::testing::setConf(conf_);
        auto& h = corelib::netHooks();
        h.addPopup = [this](const std::string& t, std::function<void()> onClose, const std::string&,
                            double, double) {
            popups.push_back(t);
            popupCallbacks.push_back(std::move(onClose));
        };
        h.nativeAlert = [this](const std::string& title, const std::string& message,
                               const std::vector<std::string>& buttons,
                               std::function<void(int)> onClick) {
            alerts.push_back({title, message, buttons, std::move(onClick)});
        };
        h.openGate = [this] { gateOpened++; };
        engine::logcapture::clear();
    }

    void TearDown() override {
        resetAll();
#ifdef WEBSVC_HAVE_DEVSERVER
        if (server) server->clearFaults();
#endif
        std::filesystem::remove_all(base_);
    }

#ifdef WEBSVC_HAVE_DEVSERVER
    // The local web service, one for the whole run (stopping a server that
    // kept connections alive takes seconds), with its faults and records
    // cleared; the configuration points at it.
    devserver::Server& startServer() {
        static devserver::Server* shared = [] {
            devserver::Options o;
            o.fbAccounts = {{"fbtok", {{"fb_id", "55"}, {"name", "Fay"}}}};
            auto* s = new devserver::Server(o);  // left to the end of the process
            EXPECT_TRUE(s->start());
            return s;
        }();
        shared->clearFaults();
        shared->clearRequests();
        server = shared;
        conf_.set("http_root", server->rootUrl());
        return *server;
    }
    devserver::Server* server = nullptr;
#endif

    // A web-service root that refuses every connection (a port this process holds).
    void goOffline() {
        conf_.set("http_root",
                  "http://127.0.0.1:" + std::to_string(testsupport::refusedPort()) + "/");
    }

    // Runs the services (network, push, social login) until cond holds (or three seconds pass).
    bool pump(const std::function<bool()>& cond) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine::services::poll(5);
        }
        return true;
    }
    // Runs the network until nothing is in flight.
    void settle() {
        pump([] { return !engine::net::busy(); });
    }

    std::string documents(const std::string& name) const {
        auto text = engine::files::readFile(name, engine::BaseDir::Documents);
        return text ? *text : "";
    }

    bool popupShown(const std::string& t) const {
        for (auto& p : popups)
            if (p == t) return true;
        return false;
    }

    std::filesystem::path base_;
    engine::Value conf_;
    std::vector<std::string> popups;
    std::vector<std::function<void()>> popupCallbacks;
    std::vector<Alert> alerts;
    int gateOpened = 0;
};

}  // namespace websvc_test
