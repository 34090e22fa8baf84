/*
 * Feeds canned server replies to the HTTP reply parser and checks the state, status, body or error
 * it ends with. Each table case goes through run() twice, once in a single feed() and once a byte
 * at a time, with a new parser for each pass. A separate test sends one header line without end to
 * check that what the parser holds stays bounded. Error texts that quote a limit depend on
 * small().
 */
#include "platform/http/reply.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using http::ReplyParser;
using State = ReplyParser::State;

// One reply and the outcome it must lead to. For Done, status and body are compared; for Failed,
// body is looked up inside the error message; for NeedMore neither is used.
struct ParseCase {
  const char* name;
  std::string bytes;
  bool closed;  // the server closes after the bytes
  State state;
  int status;
  std::string body;  // or a part of the error
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

// Limits low enough for short literals to cross them. The table quotes 4, 200 and 16 in its
// expected errors, so change both together.
http::Limits small() {
  http::Limits l;
  l.maxHeaderCount = 4;
  l.maxHeaderBytes = 200;
  l.maxBodyBytes = 16;
  return l;
}

State run(ReplyParser& p, const ParseCase& tc, bool byteByByte) {
  State s = State::NeedMore;
  if (byteByByte) {
    // Stops at the first Done or Failed, so s keeps that outcome: in ContentLength the loop ends
    // at the c of abc and EXTRA is not fed.
    for (char c : tc.bytes)
      if ((s = p.feed(std::string_view(&c, 1))) != State::NeedMore) break;
  } else {
    s = p.feed(tc.bytes);
  }
  // A close matters only to a parser still waiting: it completes a body sent without a length, as
  // in UntilClose, but makes CutInTheBody fail with 3 of 9 bytes read.
  if (s == State::NeedMore && tc.closed) s = p.finish();
  return s;
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class ReplyParse : public ::testing::TestWithParam<ParseCase> {};

// The same bytes give the same outcome whether they arrive at once or one at a time.
TEST_P(ReplyParse, WholeOrByteByByte) {
  const ParseCase& tc = GetParam();
  for (bool byteByByte : {false, true}) {
    ReplyParser p(small());
    State s = run(p, tc, byteByByte);
    // Leaves the test on a mismatch, because the checks below choose what to compare by s.
    ASSERT_EQ(s, tc.state) << (byteByByte ? "byte by byte: " : "whole: ") << p.error();
    EXPECT_EQ(p.state(), s) << "state() agrees with what feed() returned";
    if (s == State::Done) {
      EXPECT_EQ(p.reply().status, tc.status);
      EXPECT_EQ(p.reply().body, tc.body);
    } else if (s == State::Failed) {
      EXPECT_NE(p.error().find(tc.body), std::string::npos) << p.error();
    }
    // Holds after failures too: HeadOverItsBytes sends 300 bytes of x, and the count still may not
    // pass 200.
    EXPECT_LE(p.headBytes(), small().maxHeaderBytes);
  }
}

// EndlessInterimReplies is 9 blocks of 25 bytes, 225 in all, so it passes 200 only if the head
// count runs on across interim replies. In EndlessTrailers, trailer lines come under the same
// limit of 4 as headers. A declared size is refused before any body arrives: 17 as Content-Length,
// or ff, which is 255, as a chunk size, both over 16.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyParse,
    ::testing::Values(
        ParseCase{"ContentLength", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcEXTRA", false,
                  State::Done, 200, "abc"},
        ParseCase{"BareLineFeeds", "HTTP/1.0 404 Not Found\nContent-Length: 1\n\nx", false,
                  State::Done, 404, "x"},
        ParseCase{"UntilClose", "HTTP/1.1 200 OK\r\n\r\nto the end", true, State::Done, 200,
                  "to the end"},
        ParseCase{"UntilCloseNotYetClosed", "HTTP/1.1 200 OK\r\n\r\nmore to come", false,
                  State::NeedMore, 0, ""},
        ParseCase{"Chunked",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;ext=1\r\nabc\r\n"
                  "2\r\nde\r\n0\r\nX-Trailer: t\r\n\r\n",
                  false, State::Done, 200, "abcde"},
        ParseCase{"InterimContinueThenReply",
                  "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", false,
                  State::Done, 204, ""},
        ParseCase{"NoStatusLine", "<html>hello</html>\r\n", false, State::Failed, 0,
                  "does not begin with an HTTP/1.x status line"},
        ParseCase{"StatusNotDigits", "HTTP/1.1 2x0 OK\r\n", false, State::Failed, 0,
                  "no three-digit status"},
        ParseCase{"HeaderWithoutColon", "HTTP/1.1 200 OK\r\nnot a header\r\n", false,
                  State::Failed, 0, "is not \"Name: value\""},
        ParseCase{"FoldedHeader", "HTTP/1.1 200 OK\r\nA: b\r\n  folded\r\n", false,
                  State::Failed, 0, "is not \"Name: value\""},
        ParseCase{"TooManyHeaderLines", "HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\nE: 5\r\n",
                  false, State::Failed, 0, "more than 4 header lines"},
        ParseCase{"HeadOverItsBytes", "HTTP/1.1 200 OK\r\nX: " + std::string(300, 'x'), false,
                  State::Failed, 0, "head is over the limit of 200 bytes"},
        ParseCase{"EndlessInterimReplies", repeated("HTTP/1.1 100 Continue\r\n\r\n", 9), false,
                  State::Failed, 0, "over the limit of 200 bytes"},
        ParseCase{"EndlessTrailers",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nT: 1\r\nT: 2\r\n"
                  "T: 3\r\nT: 4\r\nT: 5\r\n",
                  false, State::Failed, 0, "more than 4 header lines"},
        ParseCase{"LengthOverTheBodyLimit", "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n", false,
                  State::Failed, 0, "body of 17 bytes is over the limit of 16 bytes"},
        ParseCase{"LengthNotANumber", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false,
                  State::Failed, 0, "is not a number of bytes"},
        ParseCase{"LengthTooManyDigits",
                  "HTTP/1.1 200 OK\r\nContent-Length: 1234567890123456789012\r\n\r\n", false,
                  State::Failed, 0, "is not a number of bytes"},
        ParseCase{"TwoDifferentLengths",
                  "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", false,
                  State::Failed, 0, "two different Content-Length"},
        ParseCase{"ChunkOverTheBodyLimit",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nff\r\n", false,
                  State::Failed, 0, "body is over the limit of 16 bytes"},
        ParseCase{"ChunkSizeHuge",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\n",
                  false, State::Failed, 0, "is not a hexadecimal size"},
        ParseCase{"ChunkLongerThanItsSize",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n", false,
                  State::Failed, 0, "does not end where its size says"},
        ParseCase{"UnaskedCompression", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n", false,
                  State::Failed, 0, "encoded as \"gzip\""},
        ParseCase{"OtherTransferEncoding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n",
                  false, State::Failed, 0, "transfer encoding \"gzip\" is not supported"},
        ParseCase{"CutInTheHeaders", "HTTP/1.1 200 OK\r\nA: b", true, State::Failed, 0,
                  "closed while reading the headers"},
        ParseCase{"CutInTheBody", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", true,
                  State::Failed, 0, "closed while reading the body"}),
    [](const auto& i) { return std::string(i.param.name); });

// One header line that never ends: what the parser holds stops growing at the limit, however
// much the server sends (10 MB here, in the pieces a socket would give).
TEST(ReplyParser, HoldsNoMoreThanTheHeadLimitOfAnEndlessLine) {
  http::Limits limits;  // 64 KB of head
  ReplyParser p(limits);
  ASSERT_EQ(p.feed("HTTP/1.1 200 OK\r\nX-Long: "), State::NeedMore);
  const std::string piece(4096, 'a');
  State s = State::NeedMore;
  int pieces = 0;
  // The count includes the refused piece. The opening is 25 bytes and 16 pieces are 65536, so the
  // sixteenth already passes 64 KB and the bound of 17 leaves one to spare.
  for (; pieces < 2560 && s == State::NeedMore; ++pieces) s = p.feed(piece);
  EXPECT_EQ(s, State::Failed);
  EXPECT_LE(pieces, 17) << "refused as soon as the head passes 64 KB";
  EXPECT_LE(p.largestLineHeld(), limits.maxHeaderBytes);
  EXPECT_LE(p.headBytes(), limits.maxHeaderBytes);
  EXPECT_EQ(p.feed(piece), State::Failed) << "nothing more is taken";
}

}  // namespace
