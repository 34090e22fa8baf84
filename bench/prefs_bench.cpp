// Write latency of the preference store beside a bare SQLite UPSERT on the same kind of file
// (same table, same pragmas), so the cost of the store's own layers shows up as the gap.
// The FULL variant prices the fsync-per-write durability we chose not to pay.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/prefs.h"

namespace {

// Owns a uniquely named directory for one benchmark run and deletes it with its contents. Declared
// before the database in its users, so it is destroyed after it. An empty path means creation
// failed.
struct TempDir {
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "prefs_bench.XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so it needs this writable buffer.
    if (::mkdtemp(tmpl.data())) path = tmpl;
  }
  ~TempDir() {
    // The error_code overload reports filesystem errors instead of throwing, which in a destructor
    // would end the process.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

// The game writes a handful of different keys; rotate through a realistic few.
std::vector<std::string> benchKeys() {
  // Four names plus twelve numbered ones make 16 keys, so i = 16 wraps round to "Coins" and later
  // writes update existing rows.
  std::vector<std::string> keys = {"Coins", "CurrentLevel", "UnlockedLevels", "Mode"};
  for (int n = 1; n <= 12; ++n) keys.push_back("VehicleLock" + std::to_string(n));
  return keys;
}

void BM_PreferenceStoreSetInt(benchmark::State& state) {
  TempDir dir;
  engine::OpenReport report;
  auto db = engine::PrefsDatabase::openFile(dir.path + "/prefs.sqlite", &report);
  if (dir.path.empty() || !report.notice.empty()) {
    state.SkipWithError("could not open a prefs file in the temp dir");
    return;
  }
  engine::PreferenceStore::use(db.get());
  const auto keys = benchKeys();
  int i = 0;
  for (auto _ : state) {
    engine::PreferenceStore::SetInt(keys[i % keys.size()], i);
    ++i;
  }
  // Uninstalled before db goes out of scope, so the static store is not left pointing at a
  // destroyed database.
  engine::PreferenceStore::use(nullptr);
  // Labels the result with the parent directory, as write latency depends on its filesystem:
  // "/tmp/prefs_bench.ab12cd" gives "/tmp".
  state.SetLabel(dir.path.substr(0, dir.path.rfind('/')));
}
BENCHMARK(BM_PreferenceStoreSetInt);

void BM_PreferenceStoreGetInt(benchmark::State& state) {
  TempDir dir;
  engine::OpenReport report;
  auto db = engine::PrefsDatabase::openFile(dir.path + "/prefs.sqlite", &report);
  engine::PreferenceStore::use(db.get());
  const auto keys = benchKeys();
  // Stores every key first, so the timed loop looks up written keys rather than missing ones.
  for (size_t k = 0; k < keys.size(); ++k) engine::PreferenceStore::SetInt(keys[k], int(k));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine::PreferenceStore::GetInt(keys[i++ % keys.size()], 1));
  }
  engine::PreferenceStore::use(nullptr);
}
BENCHMARK(BM_PreferenceStoreGetInt);

void BM_RawSqliteUpsert(benchmark::State& state, const char* synchronous) {
  TempDir dir;
  sqlite3* db = nullptr;
  std::string file = dir.path + "/raw.sqlite";
  if (dir.path.empty() || sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    state.SkipWithError("could not open a raw SQLite file in the temp dir");
    // sqlite3_open can hand back a handle even when it fails; closing a null one does nothing.
    sqlite3_close(db);
    return;
  }
  std::string setup = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=") + synchronous +
                      "; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT "
                      "NULL) WITHOUT ROWID;";
  sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* upsert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                     -1, &upsert, nullptr);
  const auto keys = benchKeys();
  int i = 0;
  for (auto _ : state) {
    const std::string& key = keys[i % keys.size()];
    // SQLITE_STATIC makes SQLite keep the pointer without copying, which holds because keys
    // outlives the statement.
    sqlite3_bind_text(upsert, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert, 2, i);
    // With no explicit transaction, each step commits on its own.
    if (sqlite3_step(upsert) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    // A stepped statement must be reset before it can be bound again.
    sqlite3_reset(upsert);
    ++i;
  }
  // Finalized first, since sqlite3_close refuses a connection with live statements.
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}
BENCHMARK_CAPTURE(BM_RawSqliteUpsert, synchronous_normal, "NORMAL");
BENCHMARK_CAPTURE(BM_RawSqliteUpsert, synchronous_full, "FULL");

}  // namespace
