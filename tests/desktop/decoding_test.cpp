// Files the front end reads: WAV clips and the remembered window size; broken ones give clear
// errors, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/desktop/audio/wav.h"
#include "platform/desktop/window/window_state.h"

namespace desktop {
namespace {

// Feeds the audio decoders and the window-size store good and damaged input, and checks both the
// result and the wording of the error. Small WAV files are assembled in memory by one builder,
// which can leave out the fmt chunk, while the Ogg tests start from a shipped track and damage
// copies of it. Errors are matched as substrings, so the text around the expected words may
// change. The window tests share a fixture that gives each test a scratch folder and removes it
// afterwards.
std::vector<std::uint8_t> wav(int format, int channels, int rate, int bits,
                              const std::vector<std::uint8_t>& data, bool withFmt = true) {
  std::vector<std::uint8_t> b;
  // Bytes go out lowest first, as RIFF wants, whatever the host's byte order: 16 becomes 10 00 00
  // 00 in hex.
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size stays zero in these files, and the tests still expect them to decode, so the
  // decoder must not depend on it.
  put32(0);
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  if (withFmt) {
    b.insert(b.end(), {'f', 'm', 't', ' '});
    put32(16);
    put16(static_cast<std::uint16_t>(format));
    put16(static_cast<std::uint16_t>(channels));
    put32(static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame: 22050 Hz mono at 16 bits gives 44100 and 2.
    put32(static_cast<std::uint32_t>(rate * channels * bits / 8));
    put16(static_cast<std::uint16_t>(channels * bits / 8));
    put16(static_cast<std::uint16_t>(bits));
  }
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  // No pad byte follows data of odd length, so the three-byte clips below also check that a
  // missing pad is accepted.
  put32(static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// One WavData is reused for every format, so each decode has to replace the earlier samples, not
// append to them.
TEST(Wav, DecodesEachSampleFormatTo16Bit) {
  WavData w;
  std::string err;
  // 16-bit: 0x4000 and -2.
  ASSERT_TRUE(decodeWav(wav(1, 1, 22050, 16, {0x00, 0x40, 0xfe, 0xff}), &w, &err)) << err;
  EXPECT_EQ(w.samples, (std::vector<std::int16_t>{0x4000, -2}));
  EXPECT_EQ(w.sampleRate, 22050);
  // 8-bit is unsigned round 128.
  ASSERT_TRUE(decodeWav(wav(1, 1, 8000, 8, {128, 255, 0}), &w, &err)) << err;
  // 255 is 127 above the midpoint and becomes 127 * 256 = 32512; 0 is 128 below it and becomes
  // -32768.
  EXPECT_EQ(w.samples, (std::vector<std::int16_t>{0, 127 << 8, -32768}));
  // 24-bit keeps the top two bytes.
  ASSERT_TRUE(decodeWav(wav(1, 1, 8000, 24, {0x11, 0x34, 0x12}), &w, &err)) << err;
  // The bytes are lowest first, 0x123411 as a number, so the dropped byte is the leading 0x11.
  EXPECT_EQ(w.samples, (std::vector<std::int16_t>{0x1234}));
  // Float: 0.5 and an out-of-range 2.0 (clipped).
  std::vector<std::uint8_t> f(8);
  float v[2] = {0.5f, 2.0f};
  std::memcpy(f.data(), v, 8);
  ASSERT_TRUE(decodeWav(wav(3, 1, 8000, 32, f), &w, &err)) << err;
  // 0.5 * 32768 = 16384, while 2.0 stops at the largest 16-bit value instead of wrapping round.
  EXPECT_EQ(w.samples, (std::vector<std::int16_t>{16384, 32767}));
}

TEST(Wav, StereoKeepsWholeFramesAndKnowsItsLength) {
  WavData w;
  std::string err;
  // Two frames of two channels and a stray half frame.
  ASSERT_TRUE(decodeWav(wav(1, 2, 4, 16, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0}), &w, &err)) << err;
  // Ten bytes at four per frame make two whole frames, hence four samples; the last two bytes are
  // dropped. Two frames at 4 Hz last 0.5 s, so the length counts frames, not samples.
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.samples.size(), 4u);
  EXPECT_DOUBLE_EQ(w.seconds(), 0.5);
}

TEST(Wav, BrokenFilesSayWhatIsWrong) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* says;
  };
  std::vector<std::uint8_t> truncated = wav(1, 1, 8000, 16, {1, 2, 3, 4});
  // The header still announces four data bytes but only two are left.
  truncated.erase(truncated.end() - 2, truncated.end());
  for (const Case& c :
       {Case{{'n', 'o', 'p', 'e'}, "not a RIFF/WAVE"},
        Case{wav(1, 1, 8000, 16, {}, false), "data chunk before the fmt chunk"},
        Case{wav(2, 1, 8000, 4, {1, 2}), "neither PCM nor IEEE float"},
        Case{wav(1, 6, 8000, 16, {1, 2}), "6 channels"},
        Case{wav(1, 1, 8000, 12, {1, 2}), "12-bit"}, Case{wav(1, 1, 0, 16, {1, 2}), "sample rate"},
        Case{truncated, "runs past the end"}}) {
    WavData w;
    std::string err;
    EXPECT_FALSE(decodeWav(c.bytes, &w, &err));
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  WavData w;
  std::string err;
  EXPECT_FALSE(loadWav("/nonexistent/horn.wav", &w, &err));
  EXPECT_NE(err.find("/nonexistent/horn.wav"), std::string::npos);
}

TEST(Wav, ShippedClipsLoad) {
  for (const char* name : {"horn", "engine", "payment", "click"}) {
    std::string path = std::string(TT_TEST_CONTENT_DIR) + "/sounds/" + name + ".wav";
    // A clip that is not in the content folder is skipped, not failed.
    if (!std::filesystem::exists(path)) continue;
    WavData w;
    std::string err;
    EXPECT_TRUE(loadWav(path, &w, &err)) << err;
    EXPECT_GT(w.seconds(), 0.01) << name;
  }
}

// The music: Ogg Vorbis through stb_vorbis, read from memory with the file's size checked first.
TEST(Ogg, ShippedMusicDecodesAndBrokenStreamsAreRefusedByName) {
  const std::string dir = std::string(TT_TEST_CONTENT_DIR) + "/sounds/";
  for (const char* name : {"music_menu.ogg", "music_gameplay.ogg"}) {
    WavData w;
    std::string err;
    // The loader for WAV files is given .ogg paths here too. A failed load ends the test, so the
    // checks below see only decoded data.
    ASSERT_TRUE(loadWav(dir + name, &w, &err)) << err;
    EXPECT_GT(w.seconds(), 1.0) << name;
    EXPECT_EQ(w.samples.size() % static_cast<std::size_t>(w.channels), 0u) << name;
  }
  std::ifstream in(dir + "music_menu.ogg", std::ios::binary);
  std::vector<std::uint8_t> whole((std::istreambuf_iterator<char>(in)), {});
  // Guards the iterator arithmetic below, which takes the first 64 bytes without a check of its
  // own.
  ASSERT_GT(whole.size(), 4096u);
  std::vector<std::uint8_t> headOnly(whole.begin(), whole.begin() + 64);
  // An Ogg page starts with "OggS"; only the fourth letter differs here.
  std::vector<std::uint8_t> notOgg = {'O', 'g', 'g', 'X', 0, 0, 0, 0};
  // The comment header's vendor length claims 2 GB (the decoder would allocate and fill it).
  std::vector<std::uint8_t> hugeComment = whole;
  const char kComment[] = "\x03vorbis";
  // Searches for seven bytes, the packet type 3 and "vorbis", leaving out the string's closing
  // zero. The vendor length is the four bytes right after them, which is why the copy goes to at +
  // 7.
  auto at = std::search(hugeComment.begin(), hugeComment.end(), kComment, kComment + 7);
  ASSERT_NE(at, hugeComment.end());
  // Lowest byte first this reads 0x7ffffff0, just under 2^31, so it stays positive even as a
  // signed 32-bit number.
  const std::uint8_t huge[4] = {0xf0, 0xff, 0xff, 0x7f};
  std::copy(huge, huge + 4, at + 7);
  // A setup header of a few bytes whose ordered codebook claims millions of entries: the decoder
  // would build and sort them for seconds (a case the fuzzer found).
  std::ifstream slow(
      std::string(TT_TEST_CONTENT_DIR) + "/../fuzz/corpus/ogg/slow-huge-ordered-codebook.ogg",
      std::ios::binary);
  std::vector<std::uint8_t> hugeCodebook((std::istreambuf_iterator<char>(slow)), {});
  // A file that failed to open would read as empty, and empty input is refused as well, so without
  // this check the loop could pass without testing the codebook.
  ASSERT_FALSE(hugeCodebook.empty());
  for (const auto& bytes :
       {std::vector<std::uint8_t>{}, notOgg, headOnly, hugeComment, hugeCodebook}) {
    WavData w;
    std::string err;
    EXPECT_FALSE(decodeOgg(bytes, &w, &err)) << bytes.size();
    EXPECT_NE(err.find("not an Ogg Vorbis file"), std::string::npos) << err;
  }
  // ... and that one before the decoder sees it, so it costs no time.
  {
    WavData w;
    std::string err;
    EXPECT_FALSE(decodeOgg(hugeCodebook, &w, &err));
    EXPECT_NE(err.find("codebook past 65536 entries"), std::string::npos) << err;
  }
  // Cut short after the headers: what is there plays, nothing past it is read.
  std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
  WavData full, half;
  std::string err;
  ASSERT_TRUE(decodeOgg(whole, &full, &err)) << err;
  // Either outcome is accepted for the cut stream: a refusal passes, and a decode must give fewer
  // samples than the whole track.
  if (decodeOgg(cut, &half, &err)) {
    EXPECT_LT(half.samples.size(), full.samples.size());
  }

  const std::string tmp = std::filesystem::temp_directory_path() / "tt-broken-music.ogg";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(tmp, std::ios::binary) << "not music";
  WavData w;
  EXPECT_FALSE(loadWav(tmp, &w, &err));
  EXPECT_NE(err.find(tmp), std::string::npos) << err;
  std::filesystem::remove(tmp);
}

// The folder name includes the test's name, so tests of this fixture do not see each other's
// files. TearDown also runs after a failed ASSERT, so the folder is removed then too.
class WindowStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tt-window-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / kWindowStateFile).string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Opening the file truncates it, so each call replaces the earlier text.
  void write(const std::string& text) { std::ofstream(path_) << text; }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(WindowStateFile, RoundTripsAndMissingMeansDefaults) {
  WindowState s;
  std::string err;
  // A file that does not exist yet counts as success with defaults, unlike a broken one.
  EXPECT_TRUE(loadWindowState(path_, &s, &err));
  EXPECT_EQ(s, WindowState{});
  WindowState mine{1600, 900, true};
  ASSERT_TRUE(saveWindowState(path_, mine, &err)) << err;
  EXPECT_TRUE(loadWindowState(path_, &s, &err));
  EXPECT_EQ(s, mine);
  // A save must not leave a ".tmp" file beside the real one.
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

TEST_F(WindowStateFile, BrokenFilesFallBackToDefaultsWithTheReason) {
  struct Case {
    const char* text;
    const char* says;
  };
  for (Case c : {Case{"{not json", "not a JSON object"}, Case{"[1280, 720]", "not a JSON object"},
                 Case{R"({"width": "big"})", "\"width\" is not a whole number"},
                 Case{R"({"width": 1.5})", "\"width\" is not a whole number"},
                 Case{R"({"height": 99999999})", "outside"}, Case{R"({"width": -5})", "outside"},
                 Case{R"({"fullscreen": 1})", "\"fullscreen\" is not true or false"}}) {
    write(c.text);
    // Starts from values other than the defaults, so the comparison below shows that a failed load
    // resets the state rather than leaving it untouched.
    WindowState s{2000, 1000, true};
    std::string err;
    EXPECT_FALSE(loadWindowState(path_, &s, &err)) << c.text;
    EXPECT_EQ(s, WindowState{}) << c.text;
    EXPECT_NE(err.find(path_), std::string::npos) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

TEST_F(WindowStateFile, AnUnwritableFolderIsAnErrorNotACrash) {
  std::string err;
  // SetUp does not make the "missing" folder, and the save is expected to fail rather than create
  // it.
  EXPECT_FALSE(saveWindowState((dir_ / "missing" / "window.json").string(), {}, &err));
  EXPECT_NE(err.find("window.json"), std::string::npos) << err;
}

}  // namespace
}  // namespace desktop
