// The headless game against a real remote configuration server and analytics collector on
// 127.0.0.1: the fetched switches are used, the funnel arrives in order, and a session prints
// the same bytes on every run (requests in flight are awaited before the next frame).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/analytics/payload.h"
#include "tests/support/hostile_server.h"
#include "tests/support/loopback_server.h"

namespace {

namespace fs = std::filesystem;

// Holds what the two handlers receive, behind one mutex because requests are served on a thread
// other than the test's. The server is the last member on purpose: it is built after the mutex,
// list and counter its handlers use, and is destroyed before them.
struct Services {
  std::mutex m;
  std::vector<std::string> bodies;
  int configGets = 0;
  testing_support::LoopbackServer server{[this](httplib::Server& s) {
    s.Get("/config", [this](const httplib::Request&, httplib::Response& r) {
      std::lock_guard lock(m);
      ++configGets;
      r.set_content(R"({"adDelay":"30","maxRect":"1","openAd":"2","extra":"x"})", "application/json");
    });
    s.Post("/collect", [this](const httplib::Request& req, httplib::Response& r) {
      std::lock_guard lock(m);
      bodies.push_back(req.body);
      r.status = 200;
    });
  }};
};

// Runs the game in a shell and returns its standard output; standard error is dropped. The
// directory is deleted first, so each run starts without saved data, and a caller must pass a
// scratch path.
std::string runGame(const std::string& script, const std::string& extraArgs, const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the script is fully on disk
  // before the game opens it.
  std::ofstream(dir / "s.tts") << script;
  std::string cmd = std::string(TT_TUKTUK_EXE) + " --headless --seed 1 --data-dir " +
                    (dir / "data").string() + " " + extraArgs + " --script " +
                    (dir / "s.tts").string() + " > " + (dir / "out.txt").string() + " 2>/dev/null";
  int rc = std::system(cmd.c_str());
  // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void.
  EXPECT_EQ(rc, 0) << cmd;
  std::stringstream ss;
  ss << std::ifstream(dir / "out.txt").rdbuf();
  return ss.str();
}

const char* kScript = R"(device internet on
scene 0
wait 0.2
press /Canvas/ConsentForm/Box/AgreeButton
wait 1
print remote
expect remote status "Success"
expect remote maxRect "1"
expect RemoteConfigManager openAd "2"
wait 6.5
expect scene build_index 1
print analytics
)";

TEST(SessionServices, FetchedSwitchesAndTheFunnelArriveOverLoopback) {
  Services svc;
  fs::path dir = fs::temp_directory_path() / ("tt-services-" + std::to_string(::getpid()));
  std::string args = "--remote-config-url " + svc.server.url("/config") + " --analytics-url " +
                     svc.server.url("/collect");
  std::string first = runGame(kScript, args, dir / "a");
  ASSERT_NE(first.find(R"("status":"Success")"), std::string::npos) << first;
  // Has to stay ahead of the second runGame, which uses the same server and counter.
  EXPECT_EQ(svc.configGets, 1) << "one fetch per launch";

  // The funnel in order, the first launch's event first.
  std::vector<std::string> names;
  {
    // The inner block releases the mutex before the second run. Were it still held, the /collect
    // handler would block on it while the game waits for its answer.
    std::lock_guard lock(svc.m);
    for (const auto& b : svc.bodies) {
      analytics::ParsedBatch p;
      std::string err;
      ASSERT_TRUE(analytics::parseBatch(b, &p, &err)) << err;
      names.insert(names.end(), p.names.begin(), p.names.end());
    }
    ASSERT_FALSE(svc.bodies.empty());
    // Searches the raw body, because count_1 is not an event of its own: the parsed names go
    // straight from Splash_V13 to MainMenu_V13.
    EXPECT_NE(svc.bodies.front().find(R"("names":["Splash_V13","count_1"])"), std::string::npos);
  }
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "Splash_V13");
  EXPECT_EQ(names[1], "MainMenu_V13");
  EXPECT_NE(first.find(R"("delivered":true,"event":{"name":"Splash_V13")"), std::string::npos)
      << first;

  // Same script, fresh data dir: the same bytes.
  std::string second = runGame(kScript, args, dir / "b");
  // The runs use different directories, so a path leaking into the output would fail here too.
  EXPECT_EQ(first, second);
  fs::remove_all(dir);
}

// Internet is switched on, so the failed fetch comes from the missing URL and not from being
// offline.
TEST(SessionServices, NoUrlsMeansNoRequestAndAFailedFetch) {
  fs::path dir = fs::temp_directory_path() / ("tt-services-none-" + std::to_string(::getpid()));
  std::string out = runGame("device internet on\nscene 0\nframes 2\nprint remote\nprint analytics\n",
                            "", dir);
  EXPECT_NE(out.find(R"("status":"Failure")"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("collector":false)"), std::string::npos) << out;
  fs::remove_all(dir);
}

// A configuration server that drips its reply one byte a second and a collector that never
// ends its headers: the headless run goes on once the fetch passes its deadline (10 s), the
// upload is refused at its header limit, and the session ends.
TEST(SessionServices, HostileServersCannotHoldAHeadlessRun) {
  using testing_support::HostileServer;
  HostileServer config([&](const HostileServer::Send& send) {
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
    for (char ch : reply)
      if (!config.pause(1000) || !send(std::string_view(&ch, 1))) return;
  });
  HostileServer collector([](const HostileServer::Send& send) {
    if (!send("HTTP/1.1 200 OK\r\n")) return;
    for (int i = 0; i < 1000000; ++i)
      if (!send("X-" + std::to_string(i) + ": v\r\n")) return;
  });
  fs::path dir = fs::temp_directory_path() / ("tt-services-hostile-" + std::to_string(::getpid()));
  std::string out = runGame("device internet on\nscene 0\nframes 3\nprint remote\nprint analytics\n",
                            "--remote-config-url " + config.url("/config") + " --analytics-url " +
                                collector.url("/collect"),
                            dir);
  EXPECT_NE(out.find(R"("status":"Failure")"), std::string::npos) << out;
  EXPECT_NE(out.find("did not answer in full within the deadline of 10 s"), std::string::npos)
      << out;
  EXPECT_NE(out.find(config.server()), std::string::npos) << out;
  EXPECT_NE(out.find(R"("failures":1)"), std::string::npos) << out;
  EXPECT_EQ(collector.requests(), 1);
  fs::remove_all(dir);
}

}  // namespace
