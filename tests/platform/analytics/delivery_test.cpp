/*
 * Runs the analytics client against collectors on the loopback interface and checks what is left
 * in its on-disk queue. Events go into a SQLite store in a directory belonging to the test, pump()
 * posts them in batches, and a batch leaves the store once its delivery is acknowledged. The
 * delivery tests compare three views of that path: what the collector received, the client's
 * stats, and the store's count. Other tests stay on the store itself and cover its cap, its
 * commits and its handling of an unusable file. Closing and reopening the same directory stands
 * for a restart of the game.
 */
#include "platform/analytics/analytics.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "tests/support/hostile_server.h"
#include "tests/support/loopback_server.h"

namespace {

using analytics::Analytics;
using testing_support::LoopbackServer;

// A collector on 127.0.0.1 that keeps what it was sent and de-duplicates by event id, as the
// real one does. `down` makes it answer 503.
struct Collector {
  std::mutex m;
  std::vector<std::string> ids;  // every id received, repeats included
  std::set<std::string> unique;
  std::vector<std::string> names;  // first arrival of each id, in order
  int posts = 0;
  std::atomic<bool> down{false};
  // Declared last on purpose: the handler uses the fields above, so they must be constructed
  // before the server starts and be destroyed after it has gone.
  LoopbackServer server{[this](httplib::Server& s) {
    s.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
      // The refusal comes before parsing and counting, so a 503 leaves posts, ids and names as
      // they were.
      if (down) {
        res.status = 503;
        return;
      }
      analytics::ParsedBatch b;
      std::string err;
      if (!analytics::parseBatch(req.body, &b, &err)) {
        res.status = 400;
        res.set_content(err, "text/plain");
        return;
      }
      std::lock_guard lock(m);
      ++posts;
      for (std::size_t i = 0; i < b.ids.size(); ++i) {
        ids.push_back(b.ids[i]);
        // A repeated id still lands in ids but adds nothing to names, so ids.size() minus
        // unique.size() is the number of repeats.
        if (unique.insert(b.ids[i]).second) names.push_back(b.names[i]);
      }
      res.status = 200;
    });
  }};
};

// Gives each test an empty queue directory and a clock it moves by hand. The directory outlives
// a_.close(), which is what lets a test reopen the same queue.
class AnalyticsDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::setStderrEnabled(false);
    // For a parameterized test name() contains a slash, as in
    // "DropsTheOldestAndCountsThem/ThreeOver", so this path can be two levels deep and needs
    // create_directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("tt-analytics-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The client is a member and would outlive this function, so it is reset before its directory
    // is removed.
    a_.reset();
    std::filesystem::remove_all(dir_);
    engine::log::setStderrEnabled(true);
  }
  void openWith(const std::string& url, std::size_t batch = 100) {
    ASSERT_TRUE(a_.open(dir_.string()));
    analytics::UploadSettings s;
    s.url = url;
    s.batchSize = batch;
    s.connectTimeoutSeconds = 0.5;
    s.readTimeoutSeconds = 1;
    a_.configure(s);
  }
  // `from` continues the numbering of an earlier call: design(2, 10) queues Event_10 and Event_11.
  void design(int n, int from = 0) {
    for (int i = 0; i < n; ++i) a_.NewDesignEvent("Event_" + std::to_string(from + i));
  }
  // Pumps as the headless game does, one frame of 1/60 s each.
  void pumpFor(double seconds) {
    // The seconds are simulated: 0.2 runs 12 frames and 4.1 runs 246, without sleeping between
    // them. now_ carries on from one call to the next, so retry delays are measured across calls.
    for (int f = 0; f < seconds * 60; ++f) {
      now_ += 1.0 / 60;
      // With true, the result of an upload is already in the stats when the call returns. Tests
      // that need a POST still in flight pass false instead.
      a_.pump(now_, true);
    }
  }
  std::filesystem::path dir_;
  Analytics a_;
  double now_ = 0;
};

TEST_F(AnalyticsDelivery, BatchesArriveInOrderAndAreDeleted) {
  Collector c;
  openWith(c.server.url("/collect"), 100);
  design(250);
  EXPECT_EQ(a_.store()->count(), 250);
  pumpFor(0.2);
  // 250 events at 100 to a batch make posts of 100, 100 and 50.
  EXPECT_EQ(c.posts, 3);
  ASSERT_EQ(c.names.size(), 250u);
  for (int i = 0; i < 250; ++i) ASSERT_EQ(c.names[i], "Event_" + std::to_string(i));
  EXPECT_EQ(a_.store()->count(), 0);
  EXPECT_EQ(a_.stats().delivered, 250);
  EXPECT_TRUE(a_.journal().back().delivered);
}

TEST_F(AnalyticsDelivery, RetriesWithBackoffWhileTheCollectorIsDown) {
  Collector c;
  c.down = true;
  openWith(c.server.url("/collect"));
  design(3);
  // The first attempt fails on the first frame, near 0.02 s, so the retry is due near 2.02 s and
  // this second of frames sees just one failure.
  pumpFor(1.0);
  EXPECT_EQ(a_.stats().failures, 1) << "the first retry waits 2 s";
  // The clock reaches 3.0 s, past the retry near 2.02 s. That one fails too, and the next is due 4
  // s later, near 6.02 s.
  pumpFor(2.0);
  EXPECT_EQ(a_.stats().failures, 2);
  EXPECT_DOUBLE_EQ(a_.stats().retryDelay, 4) << "then 4 s";
  EXPECT_EQ(a_.store()->count(), 3) << "nothing is lost while the collector is down";
  c.down = false;
  // Runs from 3.0 s to 7.1 s, far enough to cross the attempt due near 6.02 s. A shorter run could
  // end before the client tries again.
  pumpFor(4.1);
  EXPECT_EQ(c.unique.size(), 3u);
  EXPECT_EQ(a_.store()->count(), 0);
  EXPECT_EQ(a_.stats().retryDelay, 0) << "a success resets the backoff";
}

TEST_F(AnalyticsDelivery, NoCollectorListeningKeepsEverything) {
  openWith("http://127.0.0.1:" + std::to_string(testing_support::closedLoopbackPort()) + "/c");
  design(5);
  // Half a second is less than the 2 s backoff, so exactly one refused connection is counted.
  pumpFor(0.5);
  EXPECT_EQ(a_.stats().failures, 1);
  EXPECT_EQ(a_.store()->count(), 5);
}

TEST_F(AnalyticsDelivery, CrashBetweenSendAndDeleteSendsTheSameIdsAgain) {
  Collector c;
  openWith(c.server.url("/collect"));
  design(10);
  // The batch goes out and arrives, but the game dies before it deletes what was sent.
  a_.pump(1, false);
  // The POST runs in the background, so this waits in real time, for up to 2000 sleeps of 1 ms,
  // until the collector has recorded the batch. Abandoning sooner could stop it from arriving at
  // all.
  for (int i = 0; i < 2000 && c.posts == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Must come before close() and before any further pump, so that the client doesn't act on the
  // 200 and delete the ten events.
  a_.abandonUploadForTest();
  a_.close();
  ASSERT_EQ(c.unique.size(), 10u);

  // Next launch: the same events are still queued and go out again under the same ids.
  openWith(c.server.url("/collect"));
  EXPECT_EQ(a_.store()->count(), 10);
  design(2, 10);
  pumpFor(0.1);
  EXPECT_EQ(c.ids.size(), 22u) << "the ten sent twice, then the two new ones";
  EXPECT_EQ(c.unique.size(), 12u) << "the collector keeps each event once";
  EXPECT_EQ(a_.store()->count(), 0);
}

// The queue is empty when it is closed, so the next id can't be worked out from the rows left in
// it. If numbering began again, the second three events would repeat the first three ids and
// unique would stay at 3.
TEST_F(AnalyticsDelivery, IdsAreNeverReusedAfterTheQueueEmpties) {
  Collector c;
  openWith(c.server.url("/collect"));
  design(3);
  pumpFor(0.1);
  a_.close();
  openWith(c.server.url("/collect"));
  design(3, 3);
  pumpFor(0.1);
  EXPECT_EQ(c.unique.size(), 6u);
}

// A collector that drips its 200 or never ends its headers: the POST ends by its deadline or
// the header limits with a message naming the collector, counts as a failed delivery, and the
// events stay queued for the next attempt.
struct HostileCollectorCase {
  const char* name;
  // A plain function pointer, so the scripts can't capture anything; the server and its send
  // function are passed in instead.
  void (*script)(const testing_support::HostileServer& self,
                 const testing_support::HostileServer::Send& send);
  const char* errorHas;
};
void PrintTo(const HostileCollectorCase& c, std::ostream* os) {
  *os << c.name;
}

// The fixture already derives from ::testing::Test, so only WithParamInterface is added.
// TestWithParam would bring in a second Test base.
class AnalyticsHostileCollector : public AnalyticsDelivery,
                                  public ::testing::WithParamInterface<HostileCollectorCase> {};

TEST_P(AnalyticsHostileCollector, FailsTheDeliveryAndKeepsTheEvents) {
  using testing_support::HostileServer;
  HostileServer server([&](const HostileServer::Send& send) { GetParam().script(server, send); });
  ASSERT_TRUE(a_.open(dir_.string()));
  analytics::UploadSettings s;
  s.url = server.url("/collect");
  // The deadline is longer than the read timeout, so a peer that keeps sending a little within
  // every 0.5 s gets past the read timeout and has to be ended by the deadline.
  s.deadlineSeconds = 0.8;
  s.readTimeoutSeconds = 0.5;
  a_.configure(s);
  design(4);
  // One waiting pump makes one attempt, hence exactly one failure below.
  a_.pump(1, true);
  EXPECT_EQ(a_.stats().failures, 1);
  EXPECT_NE(a_.stats().lastError.find(GetParam().errorHas), std::string::npos)
      << a_.stats().lastError;
  EXPECT_NE(a_.stats().lastError.find(server.server()), std::string::npos) << a_.stats().lastError;
  EXPECT_EQ(a_.store()->count(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, AnalyticsHostileCollector,
    ::testing::Values(
        HostileCollectorCase{"DripsItsOk",
                             [](const testing_support::HostileServer& self,
                                const testing_support::HostileServer::Send& send) {
                               std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
                               // The reply is 38 characters at 60 ms each, about 2.3 s in all. No
                               // gap comes near the 0.5 s read timeout, but the whole runs past
                               // the 0.8 s deadline.
                               for (char ch : reply)
                                 if (!self.pause(60) || !send(std::string_view(&ch, 1))) return;
                             },
                             "within the deadline of 0.8 s"},
        HostileCollectorCase{"EndlessHeaderLines",
                             [](const testing_support::HostileServer&,
                                const testing_support::HostileServer::Send& send) {
                               if (!send("HTTP/1.1 200 OK\r\n")) return;
                               // The loop stops as soon as send fails, which happens once the
                               // client hangs up; the bound keeps the script finite if it doesn't.
                               for (int i = 0; i < 1000000; ++i)
                                 if (!send("X-" + std::to_string(i) + ": v\r\n")) return;
                             },
                             "more than 100 header lines"},
        HostileCollectorCase{"EndlessBody",
                             [](const testing_support::HostileServer&,
                                const testing_support::HostileServer::Send& send) {
                               // Without a Content-Length the body lasts until the connection
                               // closes, so only the client's own size limit can end it. The loop
                               // offers up to 250000 pieces of 4096 bytes, about 1 GB.
                               if (!send("HTTP/1.1 200 OK\r\n\r\n")) return;
                               const std::string piece(4096, 'z');
                               for (int i = 0; i < 250000; ++i)
                                 if (!send(piece)) return;
                             },
                             "body is over the limit"}),
    [](const auto& i) { return std::string(i.param.name); });

// Quitting: abandonUpload() ends a POST whose collector never answers (its deadline is far)
// and joins the worker; the batch stays queued and goes out next time under the same ids.
TEST_F(AnalyticsDelivery, AbandonedUploadEndsAtOnceAndKeepsItsEvents) {
  using testing_support::HostileServer;
  HostileServer server([&](const HostileServer::Send&) { server.pause(30000); });
  ASSERT_TRUE(a_.open(dir_.string()));
  analytics::UploadSettings s;
  s.url = server.url("/collect");
  // Both limits lie far beyond the length of the test, so neither can be what ends the upload.
  s.deadlineSeconds = 60;
  s.readTimeoutSeconds = 60;
  a_.configure(s);
  design(3);
  a_.pump(1, false);
  ASSERT_TRUE(a_.uploading());
  // Waits until the request has reached the server, so that abandonUpload() interrupts a POST that
  // is really waiting for its answer and not one still connecting.
  for (int i = 0; i < 5000 && server.requests() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(server.requests(), 1);
  a_.abandonUpload(1);
  EXPECT_FALSE(a_.uploading());
  EXPECT_NE(a_.stats().lastError.find("abandoned"), std::string::npos) << a_.stats().lastError;
  EXPECT_EQ(a_.store()->count(), 3);
  EXPECT_EQ(a_.stats().delivered, 0);
}

// In each case kept is the smaller of cap and events, dropped is the rest, and the oldest event
// left is numbered by the drops: 8 events under a cap of 5 keep 5, drop 3 and start at Event_3.
struct CapCase {
  std::string name;
  friend void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }
  int cap;
  int events;
  int kept;
  int dropped;
  std::string oldestKept;
};

class AnalyticsQueueCap : public AnalyticsDelivery,
                          public ::testing::WithParamInterface<CapCase> {};

TEST_P(AnalyticsQueueCap, DropsTheOldestAndCountsThem) {
  const CapCase& tc = GetParam();
  openWith("");
  a_.store()->setCap(tc.cap);
  // Has to exist before the events are queued, since the warning is logged while they are being
  // added.
  engine::LogCapture log;
  design(tc.events);
  EXPECT_EQ(a_.store()->count(), tc.kept);
  EXPECT_EQ(a_.store()->dropped(), tc.dropped);
  auto oldest = a_.store()->oldest(1);
  ASSERT_EQ(oldest.size(), 1u);
  // The quotes make the whole name match, so Event_1 could not pass for Event_10.
  EXPECT_NE(oldest[0].body.find("\"" + tc.oldestKept + "\""), std::string::npos) << oldest[0].body;
  EXPECT_EQ(log.contains("the queue is full", engine::LogLevel::Warning), tc.dropped > 0);
  // The count of drops survives a restart.
  a_.close();
  openWith("");
  EXPECT_EQ(a_.store()->dropped(), tc.dropped);
}

INSTANTIATE_TEST_SUITE_P(Cap, AnalyticsQueueCap,
                         ::testing::Values(CapCase{"UnderTheCap", 5, 4, 4, 0, "Event_0"},
                                           CapCase{"ExactlyFull", 5, 5, 5, 0, "Event_0"},
                                           CapCase{"ThreeOver", 5, 8, 5, 3, "Event_3"},
                                           CapCase{"CapOfOne", 1, 4, 1, 3, "Event_3"}),
                         [](const auto& i) { return i.param.name; });

TEST_F(AnalyticsDelivery, AnAcknowledgedEventIsOnDiskBeforeTheCallReturns) {
  openWith("");
  a_.LogEvent("ad_impression",
              {{"ad_platform", std::string("Simulated Mediation")}, {"value", 0.002}});
  // Another connection sees it at once: it was committed, not buffered.
  auto other = analytics::EventStore::openFile((dir_ / analytics::kEventsFileName).string(),
                                               nullptr, nullptr);
  ASSERT_TRUE(other);
  // The first client still has the file open here, so the count can't come from work done on
  // closing.
  EXPECT_EQ(other->count(), 1);
  EXPECT_NE(other->oldest(1)[0].body.find("\"type\":\"double\""), std::string::npos);
}

// What an unusable file looks like: not a database, or a queue whose id index disagrees with
// its table (found by the events_file fuzzer: the file passed SQLite's quick check, and then
// every new event failed its uniqueness check and was lost).
struct UnusableQueue {
  const char* name;
  void (*make)(const std::string& file);
};
void PrintTo(const UnusableQueue& c, std::ostream* os) {
  *os << c.name;
}

class UnusableQueueFile : public AnalyticsDelivery,
                          public ::testing::WithParamInterface<UnusableQueue> {};

// Each case writes its file before the store first opens it. The same path must then yield a
// working queue, with the old file beside it under a new name.
TEST_P(UnusableQueueFile, IsMovedAsideNotLostAndTheFreshQueueTakesEvents) {
  const std::string file = (dir_ / analytics::kEventsFileName).string();
  GetParam().make(file);
  // Compared with the size of the file moved aside, to show that it was not truncated or replaced
  // by an empty one.
  const auto before = std::filesystem::file_size(file);
  std::string notice, error;
  auto s = analytics::EventStore::openFile(file, &notice, &error);
  ASSERT_TRUE(s);
  EXPECT_NE(notice.find("moved aside"), std::string::npos) << notice;
  EXPECT_NE(notice.find(file), std::string::npos) << notice;
  int aside = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_))
    if (e.path().filename().string().find(".corrupt-") != std::string::npos) {
      ++aside;
      EXPECT_EQ(std::filesystem::file_size(e.path()), before);
    }
  EXPECT_EQ(aside, 1);
  // The appends matter as much as the opening: a queue with a damaged id index can open normally
  // and fail only when a new id collides.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(s->append(analytics::designBody("after", 1))) << i;
  EXPECT_EQ(s->count(), 5);
}

// Closes its connection before returning, so the caller can go on to read and edit the file's
// bytes directly.
void sqlOn(const std::string& file, const std::string& text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableQueueFile,
    ::testing::Values(
        UnusableQueue{"NotADatabase",
                      [](const std::string& file) {
                        std::FILE* f = std::fopen(file.c_str(), "wb");
                        std::fputs("this is not a database, but somebody's data", f);
                        std::fclose(f);
                      }},
        UnusableQueue{
            "IdIndexDisagreesWithItsTable",
            [](const std::string& file) {
              // Journal mode DELETE keeps the committed rows in the main file instead of a
              // separate write-ahead log, so the byte edit below finds them. The UNIQUE on uid is
              // what creates sqlite_autoindex_events_1.
              sqlOn(file,
                    "PRAGMA journal_mode=DELETE;"
                    "CREATE TABLE events(seq INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT "
                    "NULL UNIQUE, body TEXT NOT NULL);"
                    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                    "INSERT INTO meta VALUES('install', 'inst');"
                    "INSERT INTO events VALUES(1, 'inst-1', '{}'), (2, 'inst-2', '{}'), "
                    "(3, 'inst-3', '{}');");
              // The index's entry for row 3 says inst-4: the id the queue hands out next.
              sqlite3* db = nullptr;
              ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
              sqlite3_stmt* st = nullptr;
              // Three short ids fit on one page, so the index's root page is also the page that
              // holds its entries.
              ASSERT_EQ(sqlite3_prepare_v2(db,
                                           "SELECT rootpage FROM sqlite_schema WHERE name = "
                                           "'sqlite_autoindex_events_1'",
                                           -1, &st, nullptr),
                        SQLITE_OK);
              ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
              const long page = sqlite3_column_int(st, 0);
              sqlite3_finalize(st);
              sqlite3_close(db);
              // Opening for both input and output keeps the existing contents; output alone would
              // truncate the file.
              std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
              std::string bytes((std::istreambuf_iterator<char>(f)), {});
              // SQLite numbers pages from 1, so with 4096-byte pages page 3 starts at byte 8192.
              // Starting the search there avoids taking the table's own copy of inst-3 from an
              // earlier page.
              const std::size_t at =
                  bytes.find("inst-3", static_cast<std::size_t>(page - 1) * 4096);
              // Also catches a failed search, because npos is larger than any page end.
              ASSERT_LT(at, static_cast<std::size_t>(page) * 4096);
              // "inst-" is five characters, so offset 5 is the digit. Changing 3 to 4 keeps the
              // entry's length and the index's sort order, and leaves the table row saying inst-3.
              f.seekp(static_cast<std::streamoff>(at + 5));
              f.put('4');
            }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
