#include "platform/analytics/analytics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "tests/support/loopback_server.h"

namespace {

using analytics::Analytics;
using testing_support::LoopbackServer;

// A collector on 127.0.0.1 that keeps what it was sent and de-duplicates by event id, as the
// real one does. `down` makes it answer 503.
struct Collector {
  std::mutex m;
  std::vector<std::string> ids;     // every id received, repeats included
  std::set<std::string> unique;
  std::vector<std::string> names;   // first arrival of each id, in order
  int posts = 0;
  std::atomic<bool> down{false};
  LoopbackServer server{[this](httplib::Server& s) {
    s.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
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
        if (unique.insert(b.ids[i]).second) names.push_back(b.names[i]);
      }
      res.status = 200;
    });
  }};
};

class AnalyticsDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::setStderrEnabled(false);
    dir_ = std::filesystem::temp_directory_path() /
           ("tt-analytics-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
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
  void design(int n, int from = 0) {
    for (int i = 0; i < n; ++i) a_.NewDesignEvent("Event_" + std::to_string(from + i));
  }
  // Pumps as the headless game does, one frame of 1/60 s each.
  void pumpFor(double seconds) {
    for (int f = 0; f < seconds * 60; ++f) {
      now_ += 1.0 / 60;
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
  pumpFor(1.0);
  EXPECT_EQ(a_.stats().failures, 1) << "the first retry waits 2 s";
  pumpFor(2.0);
  EXPECT_EQ(a_.stats().failures, 2);
  EXPECT_DOUBLE_EQ(a_.stats().retryDelay, 4) << "then 4 s";
  EXPECT_EQ(a_.store()->count(), 3) << "nothing is lost while the collector is down";
  c.down = false;
  pumpFor(4.1);
  EXPECT_EQ(c.unique.size(), 3u);
  EXPECT_EQ(a_.store()->count(), 0);
  EXPECT_EQ(a_.stats().retryDelay, 0) << "a success resets the backoff";
}

TEST_F(AnalyticsDelivery, NoCollectorListeningKeepsEverything) {
  openWith("http://127.0.0.1:" + std::to_string(testing_support::closedLoopbackPort()) + "/c");
  design(5);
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
  for (int i = 0; i < 2000 && c.posts == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
  engine::LogCapture log;
  design(tc.events);
  EXPECT_EQ(a_.store()->count(), tc.kept);
  EXPECT_EQ(a_.store()->dropped(), tc.dropped);
  auto oldest = a_.store()->oldest(1);
  ASSERT_EQ(oldest.size(), 1u);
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
  a_.LogEvent("ad_impression", {{"ad_platform", std::string("Simulated Mediation")},
                                {"value", 0.002}});
  // Another connection sees it at once: it was committed, not buffered.
  auto other = analytics::EventStore::openFile((dir_ / analytics::kEventsFileName).string(),
                                               nullptr, nullptr);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->count(), 1);
  EXPECT_NE(other->oldest(1)[0].body.find("\"type\":\"double\""), std::string::npos);
}

TEST_F(AnalyticsDelivery, AnUnusableFileIsMovedAsideNotLost) {
  {
    std::FILE* f = std::fopen((dir_ / analytics::kEventsFileName).c_str(), "wb");
    std::fputs("this is not a database, but somebody's data", f);
    std::fclose(f);
  }
  std::string notice, error;
  auto s = analytics::EventStore::openFile((dir_ / analytics::kEventsFileName).string(), &notice,
                                           &error);
  ASSERT_TRUE(s);
  EXPECT_NE(notice.find("moved aside"), std::string::npos);
  int aside = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_))
    if (e.path().filename().string().find(".corrupt-") != std::string::npos) ++aside;
  EXPECT_EQ(aside, 1);
}

}  // namespace
