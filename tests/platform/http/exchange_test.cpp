/*
 * Runs http::exchange against servers on the loopback interface and checks the result it hands
 * back, then checks http::parseUrl by itself. A table of server scripts goes through one test
 * body, which compares the outcome, the error text and the sizes kept with the limits in force.
 * Separate tests cover giving up from another thread, a posted body with a chunked reply, a closed
 * port and a refused certificate. Several expected messages quote numbers from testLimits, so the
 * limits and those texts must change together.
 */
#include "platform/http/exchange.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <ostream>
#include <string>
#include <thread>

#include "tests/support/hostile_server.h"
#include "tests/support/loopback_server.h"

namespace {

using testing_support::HostileServer;

// Short limits so that every case ends in well under a second; the shapes are the real ones.
http::Limits testLimits() {
  // The idle timeout is shorter than the deadline, so a silent server runs into the first and a
  // slowly dripping one into the second. The expected errors quote both values, as "0.5 s" and
  // "0.8 s".
  http::Limits l;
  l.deadlineSeconds = 0.8;
  l.connectTimeoutSeconds = 0.5;
  l.idleTimeoutSeconds = 0.5;
  return l;  // 100 header lines, 64 KB of head, 64 KB of body
}

// The script is a plain function pointer, so a row's lambda can capture nothing; the server is
// passed in for scripts that need its pause. errorHas is a piece of the expected message, not the
// whole of it.
struct HostileCase {
  const char* name;
  void (*script)(const HostileServer& self, const HostileServer::Send& send);
  bool ok;
  const char* errorHas;
};
// GoogleTest calls this to show a parameter; without it, a failure would list the raw bytes of the
// struct.
void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileReply : public ::testing::TestWithParam<HostileCase> {};

// Every way a server can hold a reply open or make it grow ends the exchange with a message
// naming the server, and never with more of the head kept than its limit.
TEST_P(HostileReply, EndsWithinItsLimitsNamingTheServer) {
  const HostileCase& tc = GetParam();
  // The lambda refers to the server that is still being constructed. That works because the script
  // has to wait for a request, and the first one is sent by the exchange below.
  HostileServer server([&](const HostileServer::Send& send) { tc.script(server, send); });
  http::Limits limits = testLimits();
  http::Result r = http::exchange({"GET", server.url("/config"), {}, ""}, limits);
  EXPECT_EQ(r.ok, tc.ok) << r.error;
  EXPECT_NE(r.error.find(tc.errorHas), std::string::npos) << r.error;
  if (!tc.ok) {
    EXPECT_NE(r.error.find(server.server()), std::string::npos) << r.error;
  }
  // The sizes are checked for failed exchanges too: an error must not come with more data kept
  // than the limits allow.
  EXPECT_LE(r.headBytes, limits.maxHeaderBytes);
  EXPECT_LE(r.reply.body.size(), limits.maxBodyBytes);
}

const std::string kHead = "HTTP/1.1 200 OK\r\n";

INSTANTIATE_TEST_SUITE_P(
    Loopback, HostileReply,
    ::testing::Values(
        HostileCase{"PlainReply",
                    [](const HostileServer&, const HostileServer::Send& send) {
                      send(kHead + "Content-Length: 2\r\n\r\nhi");
                    },
                    true, ""},
        // Each byte comes well within the idle timeout; only the deadline ends it.
        HostileCase{"DripsOneByteAtATime",
                    [](const HostileServer& self, const HostileServer::Send& send) {
                      // The status line is 17 bytes, which at 60 ms each takes about 1 s. The
                      // deadline of 0.8 s therefore falls inside it, as the expected message says.
                      std::string reply = kHead + "Content-Length: 5\r\n\r\nhello";
                      for (char c : reply)
                        if (!self.pause(60) || !send(std::string_view(&c, 1))) return;
                    },
                    false, "within the deadline of 0.8 s (reading the status line)"},
        HostileCase{"DripsTheBody",
                    [](const HostileServer& self, const HostileServer::Send& send) {
                      // The head goes out in one piece, so the time is spent on the body: 100
                      // bytes at 60 ms would take 6 s.
                      if (!send(kHead + "Content-Length: 100\r\n\r\n")) return;
                      for (int i = 0; i < 100; ++i)
                        if (!self.pause(60) || !send("x")) return;
                    },
                    false, "within the deadline of 0.8 s (reading the body)"},
        HostileCase{"SaysNothing",
                    [](const HostileServer& self, const HostileServer::Send&) { self.pause(3000); },
                    false, "nothing for 0.5 s while reading the status line"},
        HostileCase{"EndlessHeaderLines",
                    [](const HostileServer&, const HostileServer::Send& send) {
                      if (!send(kHead)) return;
                      // These lines are about 14 bytes each, so the count of 100 is reached after
                      // some 1.4 KB, long before the size limit. A false from send ends the script
                      // early.
                      for (int i = 0; i < 1000000; ++i)
                        if (!send("X-Line-" + std::to_string(i) + ": v\r\n")) return;
                    },
                    false, "more than 100 header lines"},
        HostileCase{"FewHugeHeaderLines",
                    [](const HostileServer&, const HostileServer::Send& send) {
                      if (!send(kHead)) return;
                      // Each line is 4009 bytes, so the 17th takes the head past 65536. Forty
                      // lines stay below the limit of 100, which leaves the size as the reason for
                      // the refusal.
                      for (int i = 0; i < 40; ++i)
                        if (!send("X-Big: " + std::string(4000, 'b') + "\r\n")) return;
                    },
                    false, "head is over the limit of 65536 bytes"},
        HostileCase{"OneEndlessHeaderLine",
                    [](const HostileServer&, const HostileServer::Send& send) {
                      // The line has no end, so the limit has to be applied while it is still
                      // being read, not once it is complete.
                      if (!send(kHead + "X-Long: ")) return;
                      const std::string chunk(4096, 'a');
                      for (int i = 0; i < 250000; ++i)
                        if (!send(chunk)) return;
                    },
                    false, "head is over the limit of 65536 bytes"},
        HostileCase{"EndlessStatusLine",
                    [](const HostileServer&, const HostileServer::Send& send) {
                      // The status line counts towards the head limit as well. Like the header
                      // line above, it never ends, and the loop could send about 1 GB.
                      const std::string chunk(4096, 'H');
                      for (int i = 0; i < 250000; ++i)
                        if (!send(chunk)) return;
                    },
                    false, "head is over the limit of 65536 bytes"},
        HostileCase{"EndlessBodyUntilClose",
                    [](const HostileServer&, const HostileServer::Send& send) {
                      // With neither a length nor chunked encoding, the body lasts until the
                      // connection closes. Nothing announces its size, so the limit can act only
                      // on the bytes as they arrive.
                      if (!send(kHead + "\r\n")) return;
                      const std::string chunk(4096, 'z');
                      for (int i = 0; i < 250000; ++i)
                        if (!send(chunk)) return;
                    },
                    false, "body is over the limit of 65536 bytes"},
        HostileCase{"EndlessChunkedBody",
                    [](const HostileServer&, const HostileServer::Send& send) {
                      if (!send(kHead + "Transfer-Encoding: chunked\r\n\r\n")) return;
                      // Chunk sizes are written in hex, so 1000 means the 4096 bytes that follow.
                      // Sixteen chunks fill the limit of 65536 exactly and the next one exceeds
                      // it.
                      const std::string chunk = "1000\r\n" + std::string(4096, 'c') + "\r\n";
                      for (int i = 0; i < 250000; ++i)
                        if (!send(chunk)) return;
                    },
                    false, "body is over the limit of 65536 bytes"},
        HostileCase{"ClaimsAHugeBody",
                    [](const HostileServer&, const HostileServer::Send& send) {
                      // No body byte is sent, so the refusal rests on the announced length alone.
                      // The number does not fit in 32 bits, yet the message has to repeat it
                      // intact.
                      send(kHead + "Content-Length: 99999999999\r\n\r\n");
                    },
                    false, "body of 99999999999 bytes is over the limit"},
        HostileCase{"CutInTheMiddle",
                    [](const HostileServer&, const HostileServer::Send& send) {
                      // Three of the ten promised bytes arrive before the script returns. A body
                      // cut short must be an error and not pass as a shorter reply.
                      send(kHead + "Content-Length: 10\r\n\r\nabc");
                    },
                    false, "closed while reading the body"}),
    [](const auto& i) { return std::string(i.param.name); });

// Quitting abandons an exchange in flight: the call returns and the worker can be joined
// instead of waiting for a server that never answers (its idle timeout and deadline are far).
TEST(HttpExchange, AbandonEndsAnExchangeInFlight) {
  HostileServer server([&](const HostileServer::Send&) { server.pause(30000); });
  http::Limits limits = testLimits();
  limits.deadlineSeconds = 60;
  limits.idleTimeoutSeconds = 60;
  http::Abandon stop;
  http::Result r;
  // The worker writes r and this thread reads it after the join, so the result needs no lock.
  std::thread worker([&] { r = http::exchange({"GET", server.url(), {}, ""}, limits, &stop); });
  // Waits up to about 5 s for the request to reach the server, so that abandon() meets an exchange
  // that is already under way and not one yet to start.
  for (int i = 0; i < 5000 && server.requests() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(server.requests(), 1);
  stop.abandon();
  worker.join();
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("abandoned"), std::string::npos) << r.error;
  EXPECT_TRUE(stop.abandoned());
}

TEST(HttpExchange, PostsItsBodyAndReadsAChunkedReply) {
  // Filled in by the handler on the server's side and compared once the exchange has returned, by
  // which time the handler has read the request.
  std::string got;
  testing_support::LoopbackServer server([&](httplib::Server& s) {
    s.Post("/collect", [&](const httplib::Request& req, httplib::Response& res) {
      got = req.body;
      // The reply has no length of its own: the two writes go out as separate pieces and done()
      // ends the body. The client must join them into "ok, thanks" without any chunk framing left
      // in.
      res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
        sink.write("ok, ", 4);
        sink.write("thanks", 6);
        sink.done();
        return true;
      });
    });
  });
  http::Result r = http::exchange(
      {"POST", server.url("/collect"), {{"Content-Type", "application/json"}}, "{\"events\":[]}"},
      testLimits());
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.reply.status, 200);
  EXPECT_EQ(r.reply.body, "ok, thanks");
  EXPECT_EQ(got, "{\"events\":[]}");
}

TEST(HttpExchange, NoServerListeningIsNamed) {
  // The port has no listener, so the connection attempt itself fails. The same string builds the
  // URL and the expected message.
  const std::string server = "127.0.0.1:" + std::to_string(testing_support::closedLoopbackPort());
  http::Result r = http::exchange({"GET", "http://" + server + "/", {}, ""}, testLimits());
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("no reply from " + server + " (cannot connect"), std::string::npos)
      << r.error;
}

// https: a server whose certificate no authority signed is refused after the handshake, by
// name, and nothing is read from it (a client that skipped the check would get the reply).
TEST(HttpExchange, HttpsRefusesACertificateThatDoesNotCheckOut) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  ASSERT_NE(key, nullptr);
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from now for 3600 seconds, so the certificate is not turned down for its dates.
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name and the key signs its own certificate, so no authority
  // vouches for it.
  X509_set_issuer_name(cert, name);
  // Signing comes last because the signature covers the fields set above. X509_sign returns the
  // signature's size, or 0 when it fails.
  ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
  bool served = false;
  {
    // The server lives in an inner block so that it is gone before the certificate and key it was
    // built from are freed at the end.
    httplib::SSLServer server(cert, key);
    ASSERT_TRUE(server.is_valid());
    server.Get("/", [&](const httplib::Request&, httplib::Response& r) {
      served = true;
      r.set_content("{}", "application/json");
    });
    // Binding before the thread starts makes the port known here, and the loop after it waits
    // until the server is really listening.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread t([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    http::Result r =
        http::exchange({"GET", "https://127.0.0.1:" + std::to_string(port) + "/", {}, ""},
                       testLimits());
    // The server is stopped and its thread joined before anything is checked, so the handler can
    // no longer touch served when it is read below.
    server.stop();
    t.join();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("127.0.0.1:" + std::to_string(port) +
                           " is refused: its certificate does not check out"),
              std::string::npos)
        << r.error;
  }
  EXPECT_FALSE(served);
  X509_free(cert);
  EVP_PKEY_free(key);
}

// One struct serves both outcomes: for a URL that must fail, server holds a piece of the expected
// error and path goes unused.
struct UrlCase {
  const char* name;
  const char* url;
  bool ok;
  const char* server;  // or the error
  const char* path;
};
void PrintTo(const UrlCase& c, std::ostream* os) {
  *os << c.name;
}

class HttpUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(HttpUrl, Parses) {
  const UrlCase& tc = GetParam();
  http::Url u;
  std::string err;
  // Asserted, not merely expected: if the outcome is the wrong way round, the checks below would
  // look at fields that were not filled in.
  ASSERT_EQ(http::parseUrl(tc.url, &u, &err), tc.ok) << err;
  if (tc.ok) {
    EXPECT_EQ(u.server(), tc.server);
    EXPECT_EQ(u.path, tc.path);
  } else {
    EXPECT_NE(err.find(tc.server), std::string::npos) << err;
  }
}

// A missing port becomes 443 for https and a missing path becomes "/". The query stays in the path
// while the fragment is dropped, and an IPv6 host keeps its brackets. Port 70000 is above the
// largest port, 65535, and gets the same message as "8o". A line break must be refused because it
// could end the request line early and start a header of its own.
INSTANTIATE_TEST_SUITE_P(
    Forms, HttpUrl,
    ::testing::Values(UrlCase{"HostAndPort", "http://127.0.0.1:8080", true, "127.0.0.1:8080", "/"},
                      UrlCase{"HttpsDefaultPort", "https://cfg.example/a?x=1#f", true,
                              "cfg.example:443", "/a?x=1"},
                      UrlCase{"BracketedIpv6", "http://[::1]:81/c", true, "[::1]:81", "/c"},
                      UrlCase{"PortTooLarge", "http://h:70000/", false, "not a number", ""},
                      UrlCase{"PortNotANumber", "http://h:8o/", false, "not a number", ""},
                      UrlCase{"UserInfo", "http://u@h/", false, "no usable host", ""},
                      UrlCase{"OtherScheme", "ftp://h/", false, "only http", ""},
                      UrlCase{"LineBreak", "http://h/\r\nX: y", false, "control", ""}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
