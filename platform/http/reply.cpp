/*
 * Parses an HTTP/1.x reply from pieces of any size, as a state machine whose position is phase_.
 * feed() appends body bytes straight to the reply and gathers other input in line_ until a
 * newline, then hands the line to headLine() or chunkSizeLine(), which choose the next phase. When
 * the head ends, headComplete() decides from the status and headers how the body is delimited.
 * finish() reports the end of the stream, and fail() makes a refusal final.
 */
#include "platform/http/reply.h"

#include <algorithm>

namespace http {

namespace {

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A blank is not among the allowed characters, so "Name : value" is refused, as is a continuation
// line that starts with a blank.
bool tokenChar(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The line as printed in a message: at most 40 bytes, control bytes as '?'.
std::string shown(std::string_view line) {
  std::string s(line.substr(0, 40));
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  if (line.size() > 40) s += "...";
  return "\"" + s + "\"";
}

}  // namespace

// The first match wins. A missing header and an empty one both give "", which headComplete()
// relies on when it looks for an encoding.
std::string Reply::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (equalNoCase(k, name)) return v;
  return {};
}

ReplyParser::ReplyParser(const Limits& limits, bool noBody) : limits_(limits), noBody_(noBody) {}

const char* ReplyParser::reading() const {
  switch (phase_) {
    case Phase::StatusLine:
      return "the status line";
    case Phase::Headers:
      return "the headers";
    case Phase::LengthBody:
    case Phase::CloseBody:
    case Phase::ChunkData:
    case Phase::ChunkEnd:
      return "the body";
    case Phase::ChunkSize:
      return "a chunk size";
    case Phase::Trailers:
      return "the trailers";
    case Phase::Done:
      return "nothing (the reply is complete)";
    case Phase::Failed:
      return "nothing (the reply was refused)";
  }
  return "the reply";
}

ReplyParser::State ReplyParser::fail(std::string why) {
  // Only the first reason is kept, should another failure follow.
  if (phase_ != Phase::Failed) error_ = std::move(why);
  phase_ = Phase::Failed;
  state_ = State::Failed;
  // A refused reply holds nothing more.
  line_.clear();
  // clear() alone would keep the capacity; shrink_to_fit() asks for the memory back.
  line_.shrink_to_fit();
  reply_.body.clear();
  reply_.body.shrink_to_fit();
  reply_.headers.clear();
  return state_;
}

ReplyParser::State ReplyParser::stateOf() const {
  if (phase_ == Phase::Done) return State::Done;
  if (phase_ == Phase::Failed) return State::Failed;
  return State::NeedMore;
}

bool ReplyParser::appendBody(std::string_view bytes) {
  // Checked before appending, so the stored body never exceeds the limit; a body of exactly
  // maxBodyBytes passes.
  if (reply_.body.size() + bytes.size() > limits_.maxBodyBytes) {
    fail("the body is over the limit of " + std::to_string(limits_.maxBodyBytes) + " bytes");
    return false;
  }
  reply_.body.append(bytes);
  return true;
}

bool ReplyParser::headLine(std::string_view line) {
  if (phase_ == Phase::StatusLine) {
    // HTTP/1.x SSS[ reason]
    if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || line[7] < '0' || line[7] > '9' ||
        line[8] != ' ' || (line.size() > 12 && line[12] != ' ')) {
      fail("it does not begin with an HTTP/1.x status line (got " + shown(line) + ")");
      return false;
    }
    int status = 0;
    // The length check above makes these indexes valid. In "HTTP/1.1 204" they hold 2, 0 and 4,
    // and status grows 2, 20, 204.
    for (int i = 9; i < 12; ++i) {
      if (line[i] < '0' || line[i] > '9') {
        fail("the status line " + shown(line) + " has no three-digit status");
        return false;
      }
      status = status * 10 + (line[i] - '0');
    }
    if (status < 100) {
      fail("the status line " + shown(line) + " has no three-digit status");
      return false;
    }
    reply_.status = status;
    phase_ = Phase::Headers;
    return true;
  }
  // A header line (or a trailer).
  if (line.empty()) {
    if (phase_ == Phase::Trailers) {
      phase_ = Phase::Done;
      return true;
    }
    return headComplete();
  }
  // Trailers share this count with the headers; exactly maxHeaderCount lines still pass.
  if (++headerLines_ > limits_.maxHeaderCount) {
    fail("it sends more than " + std::to_string(limits_.maxHeaderCount) + " header lines");
    return false;
  }
  std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string_view::npos ||
      !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), tokenChar)) {
    fail("the header line " + shown(line) + " is not \"Name: value\"");
    return false;
  }
  // Trailers are checked and counted but not stored, so nothing sent after the body can add to the
  // headers.
  if (phase_ == Phase::Headers)
    reply_.headers.emplace_back(std::string(line.substr(0, colon)),
                                std::string(trim(line.substr(colon + 1))));
  return true;
}

bool ReplyParser::headComplete() {
  if (reply_.status < 200) {
    // An interim reply (100 Continue...): the real one follows; the limits keep counting.
    reply_.headers.clear();
    phase_ = Phase::StatusLine;
    return true;
  }
  std::string encoding = reply_.header("Content-Encoding");
  if (!encoding.empty() && !equalNoCase(encoding, "identity")) {
    fail("the body is encoded as \"" + encoding.substr(0, 40) + "\", which was not asked for");
    return false;
  }
  // This must come before the length headers are read: a reply to HEAD may state the
  // Content-Length of a body that never follows.
  if (noBody_ || reply_.status == 204 || reply_.status == 304) {
    phase_ = Phase::Done;
    return true;
  }
  bool lengthSeen = false;
  std::uint64_t length = 0;
  bool chunked = false;
  for (const auto& [k, v] : reply_.headers) {
    if (equalNoCase(k, "Transfer-Encoding")) {
      if (!equalNoCase(v, "chunked")) {
        fail("the transfer encoding \"" + v.substr(0, 40) + "\" is not supported");
        return false;
      }
      chunked = true;
    } else if (equalNoCase(k, "Content-Length")) {
      if (v.empty() || v.size() > 18 ||
          !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        fail("the Content-Length \"" + v.substr(0, 40) + "\" is not a number of bytes");
        return false;
      }
      std::uint64_t n = std::stoull(v);  // at most 18 digits: fits
      // Repeating the same number is accepted; only a contradiction is refused.
      if (lengthSeen && n != length) {
        fail("it gives two different Content-Length values");
        return false;
      }
      lengthSeen = true;
      length = n;
    }
  }
  // Chunked framing takes precedence, and a Content-Length beside it is then ignored.
  if (chunked) {
    phase_ = Phase::ChunkSize;
    return true;
  }
  if (lengthSeen) {
    if (length > limits_.maxBodyBytes) {
      fail("the body of " + std::to_string(length) + " bytes is over the limit of " +
           std::to_string(limits_.maxBodyBytes) + " bytes");
      return false;
    }
    remaining_ = length;
    // A zero length has to finish here, since feed() changes phase only when another byte arrives.
    phase_ = length == 0 ? Phase::Done : Phase::LengthBody;
    return true;
  }
  // With neither framing header, only finish() can complete the body.
  phase_ = Phase::CloseBody;
  return true;
}

bool ReplyParser::chunkSizeLine(std::string_view line) {
  // Anything after the size, such as a chunk extension, is ignored: "1a;x=1" gives "1a", which is
  // 1 * 16 + 10 = 26 bytes.
  std::size_t end = line.find_first_of("; \t");
  std::string_view hex = line.substr(0, end);
  // Fifteen hexadecimal digits are 60 bits, so the sum below cannot overflow.
  if (hex.empty() || hex.size() > 15) {
    fail("the chunk size line " + shown(line) + " is not a hexadecimal size");
    return false;
  }
  std::uint64_t n = 0;
  for (char c : hex) {
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) {
      fail("the chunk size line " + shown(line) + " is not a hexadecimal size");
      return false;
    }
    n = n * 16 + static_cast<std::uint64_t>(d);
  }
  if (n == 0) {
    phase_ = Phase::Trailers;
    return true;
  }
  // Subtracting avoids the overflow that adding n could cause, and appendBody() keeps the body
  // within the limit, so the difference cannot wrap. With a limit of 1000 and 900 bytes held, a
  // chunk of 200 is refused before its data arrives.
  if (n > limits_.maxBodyBytes - reply_.body.size()) {
    fail("the body is over the limit of " + std::to_string(limits_.maxBodyBytes) + " bytes");
    return false;
  }
  remaining_ = n;
  phase_ = Phase::ChunkData;
  return true;
}

ReplyParser::State ReplyParser::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    switch (phase_) {
      // Bytes after a complete or refused reply are ignored.
      case Phase::Done:
      case Phase::Failed:
        state_ = stateOf();
        return state_;
      case Phase::LengthBody:
      case Phase::ChunkData: {
        // Takes what this piece offers and no more than is owed: with 10 bytes remaining and 4
        // available, it appends 4 and leaves 6 for the next call.
        std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(remaining_, bytes.size() - i));
        if (!appendBody(bytes.substr(i, n))) return state_;
        i += n;
        remaining_ -= n;
        if (remaining_ == 0) phase_ = phase_ == Phase::LengthBody ? Phase::Done : Phase::ChunkEnd;
        break;
      }
      case Phase::CloseBody: {
        if (!appendBody(bytes.substr(i))) return state_;
        i = bytes.size();
        break;
      }
      case Phase::StatusLine:
      case Phase::Headers:
      case Phase::Trailers:
      case Phase::ChunkSize:
      case Phase::ChunkEnd: {
        const bool head = phase_ == Phase::StatusLine || phase_ == Phase::Headers ||
                          phase_ == Phase::Trailers;
        std::size_t nl = bytes.find('\n', i);
        std::size_t take = (nl == std::string_view::npos ? bytes.size() : nl + 1) - i;
        // Head bytes count against their limit as they arrive, so a line that never ends is
        // refused once it alone is over it. A chunk size line is small or wrong.
        const std::size_t lineCap = head ? limits_.maxHeaderBytes : 1024;
        if (head) {
          if (headBytes_ + take > limits_.maxHeaderBytes)
            return fail("its " + std::string(phase_ == Phase::Trailers ? "trailers" : "head") +
                        " is over the limit of " + std::to_string(limits_.maxHeaderBytes) +
                        " bytes");
          headBytes_ += take;
        }
        // A head line cannot fail here, because its bytes already count in headBytes_ and the
        // check above stops it first; hence the message speaks of chunk sizes only.
        if (line_.size() + take > lineCap)
          return fail("a chunk size line is over " + std::to_string(lineCap) + " bytes");
        line_.append(bytes.substr(i, take));
        largestLine_ = std::max(largestLine_, line_.size());
        i += take;
        // Without a newline the input is used up, and the partial line stays in line_ for the next
        // call.
        if (line_.back() != '\n') break;
        std::string line = std::move(line_);
        // A moved-from string has an unspecified value, so it is emptied explicitly before the
        // next line is gathered.
        line_.clear();
        line.pop_back();
        // Lines that end in a bare LF are accepted as well as CRLF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Chunk data is followed by a line end of its own, so this line must be empty; other text
        // means the size and the data disagree.
        if (phase_ == Phase::ChunkEnd) {
          if (!line.empty()) return fail("a chunk does not end where its size says");
          phase_ = Phase::ChunkSize;
        } else if (phase_ == Phase::ChunkSize) {
          if (!chunkSizeLine(line)) return state_;
        } else if (!headLine(line)) {
          return state_;
        }
        break;
      }
    }
  }
  state_ = stateOf();
  return state_;
}

ReplyParser::State ReplyParser::finish() {
  // Closing is a valid end only for this kind of body. With a Content-Length of 100 and 60 bytes
  // received, the phase is still LengthBody and the reply fails as cut.
  if (phase_ == Phase::CloseBody) phase_ = Phase::Done;
  if (phase_ == Phase::Done || phase_ == Phase::Failed) {
    state_ = stateOf();
    return state_;
  }
  return fail(std::string("the connection closed while reading ") + reading());
}

}  // namespace http
