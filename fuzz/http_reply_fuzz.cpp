// HTTP replies: any bytes as what a server sends, fed whole and in pieces whose sizes the input
// chooses. The parser never holds more than its limits, and the two feedings agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/http/reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  http::Limits limits;
  limits.maxHeaderCount = 20;
  limits.maxHeaderBytes = 2048;
  limits.maxBodyBytes = 4096;
  const bool noBody = data[0] & 1;
  const std::size_t piece = 1 + (data[0] >> 1);
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  http::ReplyParser whole(limits, noBody);
  if (whole.feed(bytes) == http::ReplyParser::State::NeedMore) whole.finish();

  http::ReplyParser pieces(limits, noBody);
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    if (pieces.feed(bytes.substr(at, piece)) != http::ReplyParser::State::NeedMore) break;
  if (pieces.state() == http::ReplyParser::State::NeedMore) pieces.finish();

  for (const http::ReplyParser* p : {&whole, &pieces}) {
    if (p->headBytes() > limits.maxHeaderBytes || p->largestLineHeld() > limits.maxHeaderBytes ||
        p->reply().body.size() > limits.maxBodyBytes || p->reply().headers.size() > 20)
      std::abort();
    if (p->state() == http::ReplyParser::State::Failed && p->error().empty()) std::abort();
    if (p->state() == http::ReplyParser::State::Done && p->reply().status < 200) std::abort();
    if (p->state() == http::ReplyParser::State::NeedMore) std::abort();
  }
  if (whole.state() != pieces.state() || whole.reply().status != pieces.reply().status ||
      whole.reply().body != pieces.reply().body)
    std::abort();
  return 0;
}
