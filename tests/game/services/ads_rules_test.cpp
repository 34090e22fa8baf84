/*
 * Drives the ad managers against a simulated ad SDK on a stepped clock and checks which ad comes
 * up, when, and what is granted or logged for it. The scene tests share a fixture that resets the
 * process-wide simulation and analytics, puts the managers on one object with the remote settings
 * as text, and runs 4 s so that the first loads have finished. Fill overrides and offline mode
 * must therefore be set before start() if they are to affect those loads. The remaining tests need
 * no scene: they check the delay parser, the fill-rate table, the seeded rolls and the settings
 * file directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/core/keys.h"
#include "game/services/ads_manager.h"
#include "game/services/ads_manager_native.h"
#include "game/services/remote_config_manager.h"
#include "game/services/remote_values.h"
#include "platform/ads/mediation.h"
#include "platform/ads/second_network.h"
#include "platform/analytics/analytics.h"
#include "platform/engine/app_focus.h"
#include "tests/game/game_fixture.h"

namespace {

// The splash's ad object, online, consent given: both managers and the remote holder.
class AdsRules : public game_testing::GameTest {
 protected:
  // The simulation, the analytics journal and the connectivity override are process-wide, so state
  // left by an earlier test is cleared here. Consent and connectivity are set before start()
  // creates the managers; a test that wants other conditions changes them between this constructor
  // and start().
  AdsRules() {
    adsim::Simulation::get().reset();
    analytics::Analytics::get().reset();
    analytics::Analytics::get().open("");
    engine::Device::overrideInternet(true);
    engine::PreferenceStore::SetInt(keys::kConsent, 1);
  }
  // rewardType is static and outlives the managers, so it is put back to 0 or the next test would
  // begin with a reward type already pending.
  ~AdsRules() override {
    engine_.reset();  // the managers go first, taking the simulated SDKs with them
    adsim::Simulation::get().reset();
    analytics::Analytics::get().reset();
    AdsManager::rewardType = 0;
  }
  // Takes the three remote values as raw text, as the managers parse them, with "" for a value
  // that was not configured. The values are filled in before AdsManager is added, and the ad unit
  // ids before initializeAd_showConsent starts the loads. The longest chain, that of the second
  // network, ends at 3.5 s, so after 4 s each format has had its first load attempt.
  void start(const std::string& adDelay, const std::string& maxRect, const std::string& openAd) {
    auto* o = make("AdsManager");
    remote = o->addComponent<RemoteConfigManager>();
    remote->adDelay = adDelay;
    remote->maxRect = maxRect;
    remote->openAd = openAd;
    ads = o->addComponent<AdsManager>();
    ads->InterstitialAdUnitId = "inter";
    ads->RewardedAdUnitId = "rewarded";
    ads->AppOpenAdUnitId = "appopen";
    ads->BannerAdUnitId = "banner";
    ads->MRecAdUnitId = "mrec";
    native = o->addComponent<AdsManagerNative>();
    native->isTestAds = true;
    native->Awake();  // the test units (Awake ran before the flag was set)
    ads->initializeAd_showConsent();
    runFor(4);  // SDK up (0.5 s), loads (1 s), second network (2 s + 0.5 s + 1 s)
  }
  adsim::Simulation& sim() { return adsim::Simulation::get(); }
  // Counts shows since the last simulation reset; the counters are an array indexed by the
  // format's enum value.
  int shows(adsim::Format f) { return sim().counts().shows[static_cast<int>(f)]; }
  // Gives the network of the full-screen ad now up, or an empty string when none is, so a
  // comparison with a network name also fails if nothing is showing.
  std::string upNetwork() {
    auto v = sim().fullScreenView();
    return v ? v->network : "";
  }

  RemoteConfigManager* remote = nullptr;
  AdsManager* ads = nullptr;
  AdsManagerNative* native = nullptr;
};

// One remote delay and one second request. interstitialsShown is the total for the test, including
// the first ad: 1 means the second request was refused, 2 that it was shown. PrintTo makes the
// test framework report the case by name instead of dumping its bytes.
struct GapCase {
  std::string name;
  friend void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }
  std::string adDelay;
  double secondsAfterClose;
  int interstitialsShown;
};

class InterstitialGap : public AdsRules, public ::testing::WithParamInterface<GapCase> {};

TEST_P(InterstitialGap, SpacesInterstitialsByTheRemoteDelay) {
  start(GetParam().adDelay, "", "0");  // no app-open ad (it would come 11 s after start-up)
  ads->ShowInterstitial();
  ASSERT_EQ(shows(adsim::Format::Interstitial), 1);
  // The first ad stays up for half a second, so a case's second request comes secondsAfterClose +
  // 0.5 s after the first show: 9.5 gives 10 s, 31 gives 31.5 s. Both lie on the same side of a 30
  // s delay whether it is counted from the show or from the close.
  runFor(0.5);
  sim().closeFullScreen();
  runFor(GetParam().secondsAfterClose);
  ads->ShowInterstitial();
  EXPECT_EQ(shows(adsim::Format::Interstitial), GetParam().interstitialsShown);
}

// The 1.5 s waits leave time for the next interstitial to load, which takes 1 s, so a refusal
// there could only come from the gap. "1e12" is cut to 86400 s, and a request 3600 s later still
// falls inside it.
INSTANTIATE_TEST_SUITE_P(
    Remote, InterstitialGap,
    ::testing::Values(GapCase{"Delay30RequestTenSecondsLater", "30", 9.5, 1},
                      GapCase{"Delay30Request31SecondsAfterClose", "30", 31, 2},
                      GapCase{"EmptyDelayNoGap", "", 1.5, 2},
                      GapCase{"NotANumberReadsAsNoGap", "abc", 1.5, 2},
                      GapCase{"NegativeReadsAsNoGap", "-30", 1.5, 2},
                      GapCase{"HugeIsClampedToADay", "1e12", 3600, 1}),
    [](const auto& i) { return i.param.name; });

// The override is in place before start(), so the start-up load fails and the first request finds
// nothing ready. It is lifted before the clock moves again, so the load begun by that refused
// request can fill.
TEST_F(AdsRules, InterstitialNotLoadedShowsNothingAndLoadsOne) {
  sim().setFillOverride(adsim::Format::Interstitial, false);
  start("", "", "");
  ads->ShowInterstitial();
  EXPECT_EQ(shows(adsim::Format::Interstitial), 0);
  sim().setFillOverride(adsim::Format::Interstitial, true);
  runFor(1.1);  // the refused request started a load
  ads->ShowInterstitial();
  EXPECT_EQ(shows(adsim::Format::Interstitial), 1);
}

// With openAd "2" the app-open ad comes from the second network, and isOtherAd holds it back for a
// while after another full-screen ad closes. The test looks on both sides of the 5 s: at 3 s the
// flag is still set, at 3 + 3 = 6 s it is clear and the same call shows the ad.
TEST_F(AdsRules, SecondNetworkAppOpenWaitsFiveSecondsAfterAnotherFullScreenAd) {
  start("", "", "2");
  ASSERT_TRUE(native->appOpen) << "loaded when the second network finished initialising";
  ads->ShowInterstitial();
  EXPECT_TRUE(AdsManagerNative::isOtherAd);
  sim().closeFullScreen();
  runFor(3);
  ads->ShowAppOpen();
  EXPECT_FALSE(sim().fullScreenUp()) << "3 s after the close: isOtherAd still set";
  runFor(3);
  EXPECT_FALSE(AdsManagerNative::isOtherAd);
  ads->ShowAppOpen();
  EXPECT_EQ(upNetwork(), adsim::SecondNetwork::kNetworkName);
}

TEST_F(AdsRules, TwoReturnsWithinASecondMakeOneAppOpenRequest) {
  start("", "", "");
  engine::AppFocus::gained();
  // The first app-open ad is closed before the second return, so the count of 1 comes from the
  // spacing of the requests and not from an ad still covering the screen.
  sim().closeFullScreen();
  runFor(0.5);
  engine::AppFocus::gained();
  EXPECT_EQ(shows(adsim::Format::AppOpen), 1);
}

// mrecFrom is the network expected to supply the medium rectangle and is empty when none should
// appear. appOpenShown only says whether an app-open ad comes up, not from which network.
struct SwitchCase {
  std::string name;
  friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }
  std::string maxRect, openAd;
  bool mrecShown;        // ShowLargeBanner puts a medium rectangle up
  std::string mrecFrom;  // which network's
  bool appOpenShown;
};

class RemoteSwitches : public AdsRules, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(RemoteSwitches, PickTheNetworkOfEachFormat) {
  const SwitchCase& c = GetParam();
  start("", c.maxRect, c.openAd);
  ads->ShowLargeBanner();
  bool mrec = false;
  std::string from;
  // The simulation lists the views now up, whatever their format, so the medium rectangle has to
  // be picked out; from stays empty when there is none.
  for (const auto& v : sim().views()) {
    if (v.format == adsim::Format::MRec) {
      mrec = true;
      from = v.network;
    }
  }
  EXPECT_EQ(mrec, c.mrecShown);
  EXPECT_EQ(from, c.mrecFrom);
  ads->HideLargeBanner();
  // Hiding must take the medium rectangle out of the list of views, not merely mark it.
  for (const auto& v : sim().views()) EXPECT_NE(v.format, adsim::Format::MRec);
  ads->ShowAppOpen();
  EXPECT_EQ(sim().fullScreenUp(), c.appOpenShown);
}

// For maxRect, "" and "0" give the second network's rectangle, "1" the mediation's and "2" none.
// For openAd, "" and "1" show an app-open ad and "0" turns it off.
INSTANTIATE_TEST_SUITE_P(
    Remote, RemoteSwitches,
    ::testing::Values(
        SwitchCase{"Unconfigured", "", "", true, adsim::SecondNetwork::kNetworkName, true},
        SwitchCase{"MaxRect1Mediation", "1", "1", true, adsim::MediationSdk::kPlatformName, true},
        SwitchCase{"MaxRect2NoMediumRectangle", "2", "", false, "", true},
        SwitchCase{"OpenAd0NoAppOpen", "0", "0", true, adsim::SecondNetwork::kNetworkName, false}),
    [](const auto& i) { return i.param.name; });

TEST_F(AdsRules, EveryPaidImpressionIsAnAdImpressionEvent) {
  start("", "", "");
  AdsManager::rewardType = 0;
  ads->ShowRewardedAd();
  // No time is run between the show and this read, so the paid event must reach the journal within
  // the ShowRewardedAd call itself.
  const auto& j = analytics::Analytics::get().journal();
  ASSERT_FALSE(j.empty());
  // The whole JSON text is compared, so the order of the parameters, their types and the way 0.002
  // is written are all part of what is checked.
  EXPECT_EQ(j.back().summary,
            R"({"name":"ad_impression","params":[{"name":"ad_platform","type":"string","value":"Simulated Mediation"},)"
            R"({"name":"ad_source","type":"string","value":"Sim Network Alpha"},)"
            R"({"name":"ad_unit_name","type":"string","value":"rewarded"},)"
            R"({"name":"ad_format","type":"string","value":"REWARDED"},)"
            R"({"name":"value","type":"double","value":0.002},)"
            R"({"name":"currency","type":"string","value":"USD"}],"service":"app"})");
}

TEST_F(AdsRules, ARewardedVideoClosedEarlyGrantsNothingAndOneWatchedToItsEndGrantsOnce) {
  start("", "", "");
  int grants = 0;
  // Counts the SDK's own reward event, so the result does not depend on what the game grants for a
  // reward type.
  adsim::MediationSdk::get().Rewarded.OnAdReceivedRewardEvent +=
      [&](auto&, auto&, auto&) { ++grants; };
  ads->ShowRewardedAd();
  // 14 s stops just short of the end of the countdown, while the 15.1 s used below runs just past
  // it.
  runFor(14);
  sim().closeFullScreen();
  EXPECT_EQ(grants, 0);
  // Gives the next rewarded video time to load; without it the second request would find nothing
  // ready.
  runFor(1.5);
  ads->ShowRewardedAd();
  runFor(15.1);
  EXPECT_EQ(grants, 1) << "the reward fires when the countdown ends, before the close";
  sim().closeFullScreen();
  EXPECT_EQ(grants, 1);
}

TEST_F(AdsRules, OfflineNothingInitialises) {
  // Replaces the fixture's online setting before start(), so initialisation itself is attempted
  // offline.
  engine::Device::overrideInternet(false);
  start("", "", "");
  EXPECT_FALSE(adsim::MediationSdk::get().IsInitialized());
  ads->ShowRewardedAd();
  EXPECT_FALSE(sim().fullScreenUp());
}

TEST_F(AdsRules, SameSeedSameFills) {
  auto run = [&](std::uint64_t seed) {
    // Reset and seed come before the rolls, so each run begins from the same state and the strings
    // differ only by seed. Comparing the pattern of 32 results is stricter than comparing how many
    // filled.
    adsim::Simulation::get().reset();
    adsim::Simulation::get().seed(seed);
    adsim::Simulation::get().settings().formats[2].fillRate = 0.5;
    std::string rolls;
    for (int i = 0; i < 32; ++i) rolls += adsim::Simulation::get().rollFill(adsim::Format::Interstitial) ? '1' : '0';
    return rolls;
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
}

// warns tells a value that was refused or cut down from one that was accepted: "" and "abc" both
// read as 0, but only "abc" warns.
struct DelayCase {
  std::string name;
  friend void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }
  std::string text;
  float seconds;
  bool warns;
};

class AdDelayText : public ::testing::TestWithParam<DelayCase> {};

TEST_P(AdDelayText, ReadsAsSecondsOrZero) {
  std::string warning;
  EXPECT_FLOAT_EQ(remote::parseAdDelay(GetParam().text, &warning), GetParam().seconds);
  EXPECT_EQ(!warning.empty(), GetParam().warns) << warning;
}

// The whole text has to be a number, so "30s" and " 30" give 0 rather than 30. Too large is
// treated differently from invalid: "90000" is held at one day, 86400 s, and so is "1e400", which
// is beyond the range of a double, while "inf" and "NaN" read as 0.
INSTANTIATE_TEST_SUITE_P(
    Remote, AdDelayText,
    ::testing::Values(DelayCase{"Empty", "", 0, false}, DelayCase{"Thirty", "30", 30, false},
                      DelayCase{"Decimal", "2.5", 2.5f, false},
                      DelayCase{"Exponent", "1e2", 100, false},
                      DelayCase{"Letters", "abc", 0, true}, DelayCase{"NaN", "NaN", 0, true},
                      DelayCase{"Infinity", "inf", 0, true},
                      DelayCase{"Negative", "-1", 0, true},
                      DelayCase{"TrailingText", "30s", 0, true},
                      DelayCase{"LeadingBlank", " 30", 0, true},
                      DelayCase{"OverADay", "90000", 86400, true},
                      DelayCase{"OutOfRange", "1e400", 86400, true}),
    [](const auto& i) { return i.param.name; });

}  // namespace

namespace {

// The shipped table: each format fills at its own rate, whatever else is loading, and
// `ads fill FORMAT auto` (no override) goes back to that rate after `off`.
struct RateCase {
  const char* name;
  friend void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }
  adsim::Format format;
  double rate;
};

class ShippedFillRates : public ::testing::TestWithParam<RateCase> {
 protected:
  // The seed and overrides live in the process-wide simulation, so they are cleared for the tests
  // that follow.
  ~ShippedFillRates() override { adsim::Simulation::get().reset(); }
};

TEST_P(ShippedFillRates, LoadsFillAtTheTablesRate) {
  auto& sim = adsim::Simulation::get();
  sim.reset();
  sim.seed(11);
  const RateCase& c = GetParam();
  EXPECT_DOUBLE_EQ(sim.settings().formats[static_cast<int>(c.format)].fillRate, c.rate);
  // An override of false forces the roll to fail whatever the rate; nullopt removes the override,
  // whereas true would force each roll to fill.
  sim.setFillOverride(c.format, false);
  EXPECT_FALSE(sim.rollFill(c.format));
  sim.setFillOverride(c.format, std::nullopt);
  constexpr int kLoads = 4000;
  int fills = 0;
  for (int i = 0; i < kLoads; ++i) {
    fills += sim.rollFill(c.format) ? 1 : 0;
    sim.rollFill(adsim::Format::Banner);  // another format loading between does not matter
  }
  // At the lowest rate, 0.7, the standard error over 4000 rolls is about 0.007, so 0.025 allows a
  // little over three of them. The seed is fixed, so the outcome is the same on each run; a change
  // to the generator or to the order of rolls could move it.
  EXPECT_NEAR(static_cast<double>(fills) / kLoads, c.rate, 0.025);
  EXPECT_LT(fills, kLoads) << "some loads fail";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShippedFillRates,
    ::testing::Values(RateCase{"Banner", adsim::Format::Banner, 0.95},
                      RateCase{"MediumRectangle", adsim::Format::MRec, 0.9},
                      RateCase{"Interstitial", adsim::Format::Interstitial, 0.85},
                      RateCase{"Rewarded", adsim::Format::Rewarded, 0.8},
                      RateCase{"AppOpen", adsim::Format::AppOpen, 0.7}),
    [](const auto& info) { return std::string(info.param.name); });

// Cycles through the formats by index, so the 64 rolls use each format's own shipped rate. It has
// no fixture, hence the reset at both ends.
TEST(SeededFills, TheSeedFixesWhichLoadsOfTheShippedTableFill) {
  auto run = [](std::uint64_t seed) {
    auto& sim = adsim::Simulation::get();
    sim.reset();
    sim.seed(seed);
    std::string rolls;
    for (int i = 0; i < 64; ++i)
      rolls += sim.rollFill(static_cast<adsim::Format>(i % adsim::kFormatCount)) ? '1' : '0';
    return rolls;
  };
  EXPECT_EQ(run(1), run(1));
  EXPECT_NE(run(1), run(2));
  EXPECT_NE(run(1).find('0'), std::string::npos) << "some of 64 loads fail";
  adsim::Simulation::get().reset();
}

// A table file read over the shipped one: what it names changes, the rest stays; a bad value
// is refused with the key that holds it, and nothing changes then.
TEST(SimSettingsFile, OverridesWhatItNamesAndRefusesBadValuesByKey) {
  // A default-constructed SimSettings already holds the shipped rates, which is why the banner
  // still reads 0.95 after a file that names only the rewarded format. The "comment" key is
  // accepted.
  adsim::SimSettings s;
  std::string err;
  ASSERT_TRUE(adsim::parseSimSettings(
      R"({"comment": "QA", "formats": {"rewarded": {"fillRate": 0.25}}})", &s, &err))
      << err;
  EXPECT_DOUBLE_EQ(s.formats[static_cast<int>(adsim::Format::Rewarded)].fillRate, 0.25);
  EXPECT_DOUBLE_EQ(s.formats[static_cast<int>(adsim::Format::Banner)].fillRate, 0.95);
  const adsim::SimSettings before = s;
  EXPECT_FALSE(adsim::parseSimSettings(R"({"formats": {"banner": {"fillRate": 1.5}}})", &s, &err));
  EXPECT_EQ(err, "formats.banner.fillRate must be between 0.0 and 1.0");
  // A format name that is not in the table is refused as well, even with an empty body; only the
  // key in the message is checked, not its wording.
  EXPECT_FALSE(adsim::parseSimSettings(R"({"formats": {"video": {}}})", &s, &err));
  EXPECT_NE(err.find("formats.video"), std::string::npos) << err;
  EXPECT_DOUBLE_EQ(s.formats[static_cast<int>(adsim::Format::Banner)].fillRate,
                   before.formats[static_cast<int>(adsim::Format::Banner)].fillRate);
}

// Loads that fail: a banner that found no ad stays hidden and the SDK tries again by itself;
// a rewarded request with no video shows nothing, grants nothing and loads one, which the next
// request shows.
TEST_F(AdsRules, FailedLoadsShowNothingAndAreTriedAgain) {
  // Both overrides precede start(), so the very first banner and rewarded loads fail. openAd is
  // "0" because an app-open ad would otherwise come up during the 31 s wait and satisfy the last
  // check on its own.
  sim().setFillOverride(adsim::Format::Banner, false);
  sim().setFillOverride(adsim::Format::Rewarded, false);
  start("", "1", "0");
  // The flag is true after a failed load and goes back to false once the retry fills, which is
  // checked further down.
  EXPECT_TRUE(ads->isBannerAdLoaded) << "the failed load is remembered";
  ads->ShowSmallBanner();
  EXPECT_TRUE(sim().views().empty()) << "no banner to show";
  // A reward type is pending, so an early grant would have something to act on; the reward count
  // must still be 0 after the refusal.
  AdsManager::rewardType = 5;
  // Start-up has already made rewarded loads, so the test compares against this count instead of
  // expecting a fixed number.
  int loads = sim().counts().loads[static_cast<int>(adsim::Format::Rewarded)];
  ads->ShowRewardedAd();
  EXPECT_FALSE(sim().fullScreenUp());
  runFor(1.5);
  EXPECT_GT(sim().counts().loads[static_cast<int>(adsim::Format::Rewarded)], loads)
      << "the refused request loads one";
  EXPECT_EQ(sim().counts().rewards, 0);
  // The networks fill again.
  sim().setFillOverride(adsim::Format::Banner, std::nullopt);
  // Forced to fill, because at the table's rate of 0.8 the load could fail again.
  sim().setFillOverride(adsim::Format::Rewarded, true);
  runFor(31);  // the banner's own retry
  EXPECT_FALSE(ads->isBannerAdLoaded);
  ads->ShowRewardedAd();  // the earlier refusal loaded nothing (no fill): this one loads
  runFor(1.5);
  ads->ShowRewardedAd();
  EXPECT_TRUE(sim().fullScreenUp());
}

}  // namespace
