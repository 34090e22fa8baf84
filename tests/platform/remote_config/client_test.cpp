/*
 * Drives the remote configuration client against servers on the loopback address and checks the
 * fetch status, the error text and the values it serves. FetchAsync() starts a fetch, pump() runs
 * its continuation on the calling thread, and ActivateAsync() makes the fetched values readable
 * through GetValue(), so the steps must come in that order. Ordinary replies, good and bad, come
 * from LoopbackServer; HostileServer runs scripts that drip, run on or stay silent. URL splitting
 * is tested by itself, without a server.
 */
#include "platform/remote_config/client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/base/log.h"
#include "tests/support/hostile_server.h"
#include "tests/support/loopback_server.h"

namespace {

using remote_config::Client;
using remote_config::FetchStatus;
using testing_support::LoopbackServer;

// Selects what the test does. Status500, Slow and Oversize have their own branch in the /config
// handler; NoServer and NoUrl only change the URL and do not reach it; the others send the body of
// the case.
enum class Reply { Json, Status500, Slow, Oversize, Garbage, NumberValue, Array, NoServer, NoUrl };

struct FetchCase {
  std::string name;
  friend void PrintTo(const FetchCase& c, std::ostream* os) { *os << c.name; }
  Reply reply;
  std::string body;
  FetchStatus status;
  std::string errorHas;  // part of the failure message
  std::string adDelay;   // after activation (old values kept on failure)
};

// A fetch against a real server on 127.0.0.1, as the game makes it: fetch, then activate on
// success, then read. Values from an earlier good fetch are "old".
class RemoteConfigFetch : public ::testing::TestWithParam<FetchCase> {
 protected:
  // Keeps log output off stderr while failures are provoked on purpose. GoogleTest runs TearDown()
  // even after a failed ASSERT, so later tests get the output back.
  void SetUp() override { engine::log::setStderrEnabled(false); }
  void TearDown() override { engine::log::setStderrEnabled(true); }

  // Does one full round, activating only after a success, so a failed fetch leaves the current
  // values alone. A failed ASSERT here leaves this helper, not the test that called it.
  static void fetchAndActivate(Client& c) {
    bool ran = false;
    c.FetchAsync([&](const remote_config::FetchTask& t) {
      ran = t.completed;
      if (c.Info().lastFetchStatus == FetchStatus::Success) c.ActivateAsync(nullptr);
    });
    // The continuation holds references to ran and c, so it has to run before this function
    // returns; pump(true) waits for the fetch and runs it.
    c.pump(true);
    ASSERT_TRUE(ran);
  }
};

TEST_P(RemoteConfigFetch, EndsWithStatusAndValues) {
  const FetchCase& tc = GetParam();
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/old", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(R"({"adDelay":"old","maxRect":"1"})", "application/json");
    });
    s.Get("/config", [&](const httplib::Request& req, httplib::Response& r) {
      EXPECT_EQ(req.get_header_value("Cache-Control"), "no-cache");
      switch (tc.reply) {
        case Reply::Status500:
          r.status = 500;
          r.set_content("oops", "text/plain");
          return;
        case Reply::Slow:
          // Three times the 0.3 s read timeout set below, so the client gives up before this reply
          // is sent.
          std::this_thread::sleep_for(std::chrono::milliseconds(900));
          break;
        case Reply::Oversize:
          // Valid JSON with a string value, 70014 bytes long, so size is the one reason left to
          // refuse it.
          r.set_content("{\"adDelay\":\"" + std::string(70000, '7') + "\"}", "application/json");
          return;
        default:
          break;
      }
      r.set_content(tc.body, "application/json");
    });
  });
  Client c;
  remote_config::Settings s;
  s.connectTimeoutSeconds = 0.5;
  s.readTimeoutSeconds = 0.3;
  s.url = server.url("/old");
  c.configure(s);
  fetchAndActivate(c);
  // Without a known earlier value, finding "old" after a failed fetch would prove nothing, so the
  // test stops here if the first round went wrong.
  ASSERT_EQ(c.GetValue("adDelay"), "old");

  if (tc.reply == Reply::NoUrl) {
    s.url = "";
  } else if (tc.reply == Reply::NoServer) {
    s.url = "http://127.0.0.1:" + std::to_string(testing_support::closedLoopbackPort()) + "/";
  } else {
    s.url = server.url("/config");
  }
  // The same client is configured again, so the values of the first fetch are there to be kept or
  // replaced.
  c.configure(s);
  auto started = std::chrono::steady_clock::now();
  fetchAndActivate(c);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  EXPECT_EQ(c.Info().lastFetchStatus, tc.status);
  EXPECT_NE(c.Info().lastError.find(tc.errorHas), std::string::npos) << c.Info().lastError;
  EXPECT_EQ(c.GetValue("adDelay"), tc.adDelay);
  EXPECT_LT(took, 2.0) << "a fetch is bounded by its timeouts";
}

std::string caseName(const ::testing::TestParamInfo<FetchCase>& i) {
  return i.param.name;
}

// AllKeysMissing succeeds with an empty object and adDelay no longer reads "old", so activation
// replaces the whole set and does not merge. NumberValue shows that 30 without quotes is refused,
// not converted.
INSTANTIATE_TEST_SUITE_P(
    Loopback, RemoteConfigFetch,
    ::testing::Values(
        FetchCase{"AllThreeKeys", Reply::Json, R"({"adDelay":"30","maxRect":"1","openAd":"2"})",
                  FetchStatus::Success, "", "30"},
        FetchCase{"AllKeysMissing", Reply::Json, "{}", FetchStatus::Success, "", ""},
        FetchCase{"SlowServerPastTimeout", Reply::Slow, "{}", FetchStatus::Failure, "no reply",
                  "old"},
        FetchCase{"ServerError500", Reply::Status500, "", FetchStatus::Failure, "HTTP 500", "old"},
        FetchCase{"Oversize", Reply::Oversize, "", FetchStatus::Failure, "over the limit", "old"},
        FetchCase{"Garbage", Reply::Garbage, "<html>hi</html>", FetchStatus::Failure,
                  "not JSON", "old"},
        FetchCase{"NumberValue", Reply::NumberValue, R"({"adDelay":30})", FetchStatus::Failure,
                  "\"adDelay\" is a number, not a string", "old"},
        FetchCase{"ArrayReply", Reply::Array, R"(["30"])", FetchStatus::Failure,
                  "an array, not a JSON object", "old"},
        FetchCase{"NoServerListening", Reply::NoServer, "", FetchStatus::Failure, "no reply",
                  "old"},
        FetchCase{"NoUrlConfigured", Reply::NoUrl, "", FetchStatus::Failure,
                  "no remote configuration URL", "old"}),
    caseName);

// The continuation runs on the thread that pumps, never on the worker.
TEST(RemoteConfigClient, ContinuationRunsOnThePumpingThread) {
  LoopbackServer server([](httplib::Server& s) {
    s.Get("/c", [](const httplib::Request&, httplib::Response& r) {
      r.set_content(R"({"openAd":"0"})", "application/json");
    });
  });
  Client c;
  remote_config::Settings s;
  s.url = server.url("/c");
  c.configure(s);
  // A default-constructed id stands for no thread, so it marks that the continuation has not run
  // yet.
  std::thread::id ranOn;
  c.FetchAsync([&](const remote_config::FetchTask&) { ranOn = std::this_thread::get_id(); });
  // Gives up after 2000 rounds, so a continuation that does not come fails the check below instead
  // of hanging the test.
  for (int i = 0; i < 2000 && ranOn == std::thread::id(); ++i) {
    c.pump(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(c.GetValue("openAd"), "") << "not current before activation";
  c.ActivateAsync(nullptr);
  // No pump() in between: the new value has to be current as soon as ActivateAsync() returns.
  EXPECT_EQ(c.GetValue("openAd"), "0");
}

struct UrlCase {
  std::string name;
  friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }
  std::string url;
  bool ok;
  std::string path;
};

class RemoteConfigUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(RemoteConfigUrl, Splits) {
  remote_config::UrlParts p;
  std::string err;
  EXPECT_EQ(remote_config::splitUrl(GetParam().url, &p, &err), GetParam().ok) << err;
  if (GetParam().ok) {
    EXPECT_EQ(p.path, GetParam().path);
  }
}

// An accepted URL without a path gets "/", and a fragment is dropped while the query stays:
// /a/b?x=1#frag gives /a/b?x=1. Refused are another scheme, a missing scheme, a blank and a user
// name before the host.
INSTANTIATE_TEST_SUITE_P(
    Forms, RemoteConfigUrl,
    ::testing::Values(UrlCase{"HostOnly", "http://127.0.0.1:8080", true, "/"},
                      UrlCase{"PathAndQuery", "https://cfg.example/a/b?x=1#frag", true, "/a/b?x=1"},
                      UrlCase{"FileScheme", "file:///etc/passwd", false, ""},
                      UrlCase{"NoScheme", "127.0.0.1/config", false, ""},
                      UrlCase{"Blank", "http://host/a b", false, ""},
                      UrlCase{"UserInfo", "http://user@host/", false, ""}),
    [](const auto& i) { return i.param.name; });

}  // namespace

namespace {

using testing_support::HostileServer;

// A server that drips its reply or never ends its headers: the fetch ends as failed by the
// deadline or the header limits, naming the server, and the values stay as they were.
struct HostileFetchCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything; the server and
  // the send function are passed in instead.
  void (*script)(const HostileServer& self, const HostileServer::Send& send);
  const char* errorHas;
};
void PrintTo(const HostileFetchCase& c, std::ostream* os) {
  *os << c.name;
}

class RemoteConfigHostileServer : public ::testing::TestWithParam<HostileFetchCase> {
 protected:
  void SetUp() override { engine::log::setStderrEnabled(false); }
  void TearDown() override { engine::log::setStderrEnabled(true); }
};

TEST_P(RemoteConfigHostileServer, FailsTheFetchWithinItsLimits) {
  // The lambda refers to server inside its own initializer. That works because the script needs a
  // request to answer, and the URL is handed out only after construction.
  HostileServer server([&](const HostileServer::Send& send) { GetParam().script(server, send); });
  Client c;
  remote_config::Settings s;
  s.url = server.url("/config");
  s.deadlineSeconds = 0.8;
  s.readTimeoutSeconds = 0.5;
  c.configure(s);
  c.FetchAsync(nullptr);
  c.pump(true);
  EXPECT_EQ(c.Info().lastFetchStatus, FetchStatus::Failure);
  EXPECT_NE(c.Info().lastError.find(GetParam().errorHas), std::string::npos) << c.Info().lastError;
  EXPECT_NE(c.Info().lastError.find(server.server()), std::string::npos) << c.Info().lastError;
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, RemoteConfigHostileServer,
    ::testing::Values(
        HostileFetchCase{"DripsAGoodReply",
                         [](const HostileServer& self, const HostileServer::Send& send) {
                           // 40 bytes at 60 ms each take 2.4 s. No gap comes near the 0.5 s read
                           // timeout, so it is the 0.8 s deadline for the whole fetch that has to
                           // end it.
                           std::string reply =
                               "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
                           for (char ch : reply)
                             if (!self.pause(60) || !send(std::string_view(&ch, 1))) return;
                         },
                         "within the deadline of 0.8 s"},
        HostileFetchCase{"EndlessHeaderLines",
                         [](const HostileServer&, const HostileServer::Send& send) {
                           if (!send("HTTP/1.1 200 OK\r\n")) return;
                           for (int i = 0; i < 1000000; ++i)
                             if (!send("X-" + std::to_string(i) + ": v\r\n")) return;
                         },
                         "more than 100 header lines"},
        HostileFetchCase{"OneEndlessHeaderLine",
                         [](const HostileServer&, const HostileServer::Send& send) {
                           if (!send("HTTP/1.1 200 OK\r\nX: ")) return;
                           const std::string piece(4096, 'a');
                           // Up to 1 GB is on offer, but with the 20 bytes sent before, the
                           // sixteenth piece already passes 65536.
                           for (int i = 0; i < 250000; ++i)
                             if (!send(piece)) return;
                         },
                         "over the limit of 65536 bytes"}),
    [](const auto& i) { return std::string(i.param.name); });

// Quitting: abandon() ends a fetch whose server never answers (its deadline is far) and joins
// the worker; the fetch ends as failed and says why.
TEST(RemoteConfigClient, AbandonEndsAFetchInFlight) {
  engine::log::setStderrEnabled(false);
  HostileServer server([&](const HostileServer::Send&) { server.pause(30000); });
  Client c;
  remote_config::Settings s;
  s.url = server.url("/config");
  // Both limits lie beyond the 30 s the server stays silent, so neither can end the fetch before
  // abandon() does.
  s.deadlineSeconds = 60;
  s.readTimeoutSeconds = 60;
  c.configure(s);
  bool ran = false;
  c.FetchAsync([&](const remote_config::FetchTask&) { ran = true; });
  // Waits until the request has reached the server, so that abandon() meets a fetch already in
  // flight.
  for (int i = 0; i < 5000 && server.requests() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(server.requests(), 1);
  c.abandon();
  EXPECT_FALSE(c.inFlight());
  EXPECT_EQ(c.Info().lastFetchStatus, FetchStatus::Failure);
  EXPECT_NE(c.Info().lastError.find("abandoned"), std::string::npos) << c.Info().lastError;
  EXPECT_FALSE(ran) << "nothing runs at quit";
  // abandon() keeps the continuation without calling it, and this pump() delivers it.
  c.pump(false);
  EXPECT_TRUE(ran) << "a later pump runs the continuation";
  engine::log::setStderrEnabled(true);
}

}  // namespace
