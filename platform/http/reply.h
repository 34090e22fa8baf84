// Reading an HTTP/1.1 reply under hard limits. Pure (no sockets, no clock): bytes go in as they
// arrive, and the parser says when the reply is complete or why it is refused. The head (status
// line and headers, and a chunked body's trailers) is capped in line count and in bytes, the
// body in bytes, so a server that never ends a header line, sends header lines for ever or an
// endless body cannot make the game hold more than the limits. Tests and the fuzzer feed it
// anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

struct Limits {
  // The whole exchange: resolving, connecting, sending the request and reading the reply.
  double deadlineSeconds = 10;
  // Connecting alone (within the deadline).
  double connectTimeoutSeconds = 3;
  // The longest silence between two reads or writes (within the deadline).
  double idleTimeoutSeconds = 5;
  // Header lines in the head of the reply (trailers of a chunked body count too).
  std::size_t maxHeaderCount = 100;
  // Bytes of the head, status line, line ends and trailers included.
  std::size_t maxHeaderBytes = 64 * 1024;
  std::size_t maxBodyBytes = 64 * 1024;
};

struct Reply {
  int status = 0;
  // Names as sent; values with the blanks around them trimmed.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The first value of a header, compared without case; "" when absent.
  std::string header(std::string_view name) const;
};

class ReplyParser {
 public:
  enum class State { NeedMore, Done, Failed };

  // `noBody`: the request was HEAD, so the reply has a head only.
  explicit ReplyParser(const Limits& limits, bool noBody = false);

  // Takes the next bytes from the server. Bytes after a complete reply are ignored.
  State feed(std::string_view bytes);
  // The server closed the connection: a reply framed by the close ends here, any other is cut.
  State finish();

  State state() const { return state_; }
  // What is being read now, for messages: "the status line", "the headers", "the body"...
  const char* reading() const;
  // Why the reply was refused (Failed only).
  const std::string& error() const { return error_; }
  const Reply& reply() const { return reply_; }
  Reply takeReply() { return std::move(reply_); }
  // Head bytes seen so far (the limit applies to these), and the most the parser ever held
  // for an unfinished line: neither grows past maxHeaderBytes.
  std::size_t headBytes() const { return headBytes_; }
  std::size_t largestLineHeld() const { return largestLine_; }

 private:
  enum class Phase {
    StatusLine,
    Headers,
    LengthBody,
    CloseBody,
    ChunkSize,
    ChunkData,
    ChunkEnd,
    Trailers,
    Done,
    Failed
  };
  State fail(std::string why);
  // A complete line of the head (without its line end).
  bool headLine(std::string_view line);
  bool headComplete();
  bool chunkSizeLine(std::string_view line);
  bool appendBody(std::string_view bytes);
  State stateOf() const;

  Limits limits_;
  bool noBody_;
  Phase phase_ = Phase::StatusLine;
  State state_ = State::NeedMore;
  std::string line_;
  std::size_t headBytes_ = 0;
  std::size_t headerLines_ = 0;
  std::size_t largestLine_ = 0;
  std::uint64_t remaining_ = 0;  // bytes left of a Content-Length body or of a chunk
  Reply reply_;
  std::string error_;
};

}  // namespace http
