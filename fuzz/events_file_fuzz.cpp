// The analytics queue: any bytes as events.sqlite. Opening never crashes and never fails in a
// writable folder (an unusable file is moved aside, never deleted; nothing in the bytes may pass
// for an I/O error, which would leave the file in place and the events in memory); the queue
// that comes back takes events, hands them out as a batch, forgets delivered ones, and reopens
// as it was left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "platform/analytics/event_store.h"
#include "platform/analytics/payload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  fuzz_support::quietLogs();
  const std::string dir = fuzz_support::scratchDir() + "/events";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  const std::string file = fuzz_support::writeScratch("events/events.sqlite", data, size);
  std::int64_t left = 0;
  {
    std::string notice, error;
    auto store = analytics::EventStore::openFile(file, &notice, &error);
    if (!store || !store->onDisk()) std::abort();
    if (!notice.empty()) {
      bool kept = false;  // the old bytes sit beside
      for (const auto& e : fs::directory_iterator(dir))
        kept = kept || e.path().filename().string().rfind("events.sqlite.corrupt-", 0) == 0;
      if (!kept) std::abort();
    }
    const auto events = store->oldest(1000);
    if (!nlohmann::json::parse(analytics::batchBody(events), nullptr, false).is_object())
      std::abort();
    const std::int64_t before = store->count();
    if (!store->append(analytics::designBody("fuzz_event", 1.0))) std::abort();
    if (store->count() != before + 1 || store->kept() != 0) std::abort();
    std::vector<std::int64_t> seqs;
    for (const auto& e : events) seqs.push_back(e.seq);
    store->remove(seqs);
    left = store->count();
  }
  std::string notice, error;
  auto again = analytics::EventStore::openFile(file, &notice, &error);
  if (!again || !again->onDisk() || !notice.empty()) std::abort();  // what the queue wrote reads back
  if (again->count() != left) std::abort();
  return 0;
}
