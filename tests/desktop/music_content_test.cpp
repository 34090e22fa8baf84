// The shipped music against its table in content/README.md: each track decoded by the game's
// own decoder has the listed length and level, is long enough not to wear on the player, and
// loops without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/audio/wav.h"

namespace desktop {
namespace {

struct Row {
  std::string file;
  double seconds;
  double rmsDb;
  friend void PrintTo(const Row& r, std::ostream* os) { *os << r.file; }
};

std::string contentDir() {
  return TT_TEST_CONTENT_DIR;
}

// Rows of the table under "<!-- music-table -->": | `FILE` | ... | LENGTH | RMS | SIZE |
std::vector<Row> musicTable() {
  std::ifstream in(contentDir() + "/README.md");
  std::string line;
  bool inTable = false;
  std::vector<Row> rows;
  const std::regex row(R"(^\| `([^`]+)` \|.*\| ([0-9.]+) \| (-?[0-9.]+) \| [0-9]+ \|$)");
  while (std::getline(in, line)) {
    if (line.find("<!-- music-table -->") != std::string::npos) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    if (line.empty()) break;
    std::smatch m;
    if (std::regex_match(line, m, row))
      rows.push_back({m[1], std::stod(m[2]), std::stod(m[3])});
  }
  return rows;
}

TEST(MusicContent, TheTableListsEveryTrackAndNothingElse) {
  std::set<std::string> listed, shipped;
  for (const Row& r : musicTable()) listed.insert(r.file);
  for (const auto& e : std::filesystem::directory_iterator(contentDir() + "/sounds"))
    if (e.path().extension() == ".ogg") shipped.insert(e.path().filename().string());
  EXPECT_EQ(listed, shipped);
  EXPECT_GE(listed.size(), 3u) << "the menu, the town and the countryside";
}

class MusicTrack : public ::testing::TestWithParam<Row> {};

TEST_P(MusicTrack, LengthLevelAndSeamAreAsListed) {
  const Row& r = GetParam();
  WavData pcm;
  std::string error;
  ASSERT_TRUE(loadOgg(contentDir() + "/sounds/" + r.file, &pcm, &error)) << error;
  ASSERT_EQ(pcm.channels, 2);
  EXPECT_NEAR(pcm.seconds(), r.seconds, 0.01);
  // At least a minute and a half before anything comes round again.
  EXPECT_GE(pcm.seconds(), 90.0);

  double sum = 0;
  for (std::int16_t s : pcm.samples) sum += static_cast<double>(s) * s;
  double rms = std::sqrt(sum / static_cast<double>(pcm.samples.size())) / 32768.0;
  EXPECT_NEAR(20 * std::log10(rms), r.rmsDb, 0.3);

  // Seamless: the step from the last frame back to the first is no bigger than an ordinary
  // step between neighbouring frames inside the track (a cut in the wrong place clicks).
  const auto& s = pcm.samples;
  const std::size_t frames = s.size() / 2;
  std::vector<int> steps;
  for (std::size_t i = 0; i + 1 < frames; i += 3)
    for (int c = 0; c < 2; ++c) steps.push_back(std::abs(s[(i + 1) * 2 + c] - s[i * 2 + c]));
  std::nth_element(steps.begin(), steps.begin() + steps.size() * 9 / 10, steps.end());
  int ordinary = steps[steps.size() * 9 / 10];
  for (int c = 0; c < 2; ++c)
    EXPECT_LE(std::abs(s[c] - s[(frames - 1) * 2 + c]), ordinary) << "channel " << c;

  // The music moves: the quietest and loudest ten seconds differ, and no ten seconds is silent.
  std::vector<double> windows;
  const std::size_t w = static_cast<std::size_t>(pcm.sampleRate) * 10;
  for (std::size_t start = 0; start + w <= frames; start += w) {
    double e = 0;
    for (std::size_t i = start * 2; i < (start + w) * 2; ++i) e += static_cast<double>(s[i]) * s[i];
    windows.push_back(10 * std::log10(e / (2.0 * w)) - 20 * std::log10(32768.0));
  }
  auto [lo, hi] = std::minmax_element(windows.begin(), windows.end());
  EXPECT_GT(*lo, -40.0);
  EXPECT_GT(*hi - *lo, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, MusicTrack, ::testing::ValuesIn(musicTable()),
                         [](const auto& info) {
                           std::string n = info.param.file.substr(0, info.param.file.find('.'));
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

}  // namespace
}  // namespace desktop
