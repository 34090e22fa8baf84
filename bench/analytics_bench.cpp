// Cost of one analytics event on the caller's thread — the commit to events.sqlite before the
// call returns — beside a bare SQLite insert of the same row into the same table with the same
// pragmas (WAL, synchronous=FULL). Target: the event costs at most 1.5x the bare insert.
// And one batch delivery of 1,000 queued events to a collector on 127.0.0.1.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/analytics/analytics.h"
#include "platform/base/log.h"

namespace {

// Times three paths on databases in temporary directories: recording an event through Analytics,
// inserting a similar row with bare SQLite, and sending queued events by HTTP to a server thread
// in this process. Each benchmark function builds its own directory and database before its timed
// loop and closes them after it. The directory is declared before the objects that write into it,
// so its removal comes last.
struct TempDir {
  TempDir() {
    // mkdtemp replaces the XXXXXX in place, so tmpl holds the real directory name only after it
    // succeeds.
    std::string tmpl = (std::filesystem::temp_directory_path() / "analytics_bench.XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    // An empty path means no directory was made; the error_code form keeps a failed removal from
    // throwing out of the destructor.
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

void BM_AnalyticsEvent(benchmark::State& state) {
  TempDir dir;
  engine::log::setStderrEnabled(false);
  analytics::Analytics a;
  a.open(dir.path);
  // This loop never pumps, so its events pile up for the whole run.
  a.store()->setCap(1 << 30);
  for (auto _ : state) a.NewDesignEvent("MainMenu_V13");
  a.close();
  engine::log::setStderrEnabled(true);
}
BENCHMARK(BM_AnalyticsEvent)->Unit(benchmark::kMicrosecond);

void BM_BareSqliteInsertSamePragmas(benchmark::State& state) {
  TempDir dir;
  sqlite3* db = nullptr;
  sqlite3_open((dir.path + "/bare.sqlite").c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
               "CREATE TABLE events(seq INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL "
               "UNIQUE, body TEXT NOT NULL);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO events(seq, uid, body) VALUES(?, ?, ?)", -1, &st, nullptr);
  const std::string body = R"({"name":"MainMenu_V13","service":"design","ts":1766512345.123})";
  long long seq = 1;
  for (auto _ : state) {
    // The uid column is UNIQUE, so the row number goes into the text: row 1 gets
    // "0123456789abcdef-1".
    std::string uid = "0123456789abcdef-" + std::to_string(seq);
    // A stepped statement must be reset before SQLite accepts new bindings.
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, seq++);
    sqlite3_bind_text(st, 2, uid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, body.c_str(), -1, SQLITE_TRANSIENT);
    // No transaction is open, so each step commits by itself.
    sqlite3_step(st);
  }
  // sqlite3_close refuses to close a connection that still has unfinalized statements.
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteInsertSamePragmas)->Unit(benchmark::kMicrosecond);

void BM_DeliverThousandEventsOverLoopback(benchmark::State& state) {
  engine::log::setStderrEnabled(false);
  httplib::Server server;
  server.Post("/collect", [](const httplib::Request&, httplib::Response& r) { r.status = 200; });
  // Binding before the thread starts makes the port known here for the URL.
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread t([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  TempDir dir;
  analytics::Analytics a;
  a.open(dir.path);
  analytics::UploadSettings s;
  s.url = "http://127.0.0.1:" + std::to_string(port) + "/collect";
  s.batchSize = 1000;
  a.configure(s);
  double now = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 1000; ++i) a.NewDesignEvent("Event_" + std::to_string(i));
    state.ResumeTiming();
    // The clock passed in is a plain counter that moves on by 1 per delivery; queueing the 1,000
    // events stays outside the timing.
    a.pump(now += 1, true);
    if (a.store()->count() != 0) state.SkipWithError("the batch was not delivered");
  }
  a.close();
  // Stopping the server lets listen_after_bind return, without which join would wait forever.
  server.stop();
  t.join();
  engine::log::setStderrEnabled(true);
}
BENCHMARK(BM_DeliverThousandEventsOverLoopback)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
