// The save file: any bytes as prefs.sqlite. Opening never crashes, a file that cannot be read
// is moved aside (never deleted), and the store that comes back reads, writes and reopens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "platform/engine/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  fuzz_support::quietLogs();
  const std::string dir = fuzz_support::scratchDir() + "/save";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  const std::string file = fuzz_support::writeScratch("save/prefs.sqlite", data, size);
  {
    engine::OpenReport report;
    auto db = engine::PrefsDatabase::openFile(file, &report);
    if (!db) std::abort();
    if (report.movedAside && !fs::exists(report.movedTo)) std::abort();  // the old file is kept
    for (const auto& [key, value] : db->all()) (void)db->get(key);
    if (!report.readOnly && db->path() == file) {
      if (!db->set("Coins", 1234)) std::abort();
    }
  }
  engine::OpenReport again;
  auto db = engine::PrefsDatabase::openFile(file, &again);
  if (again.movedAside) std::abort();  // what the store wrote itself always reads back
  if (!again.readOnly && db->path() == file && db->get("Coins") != 1234) std::abort();
  return 0;
}
