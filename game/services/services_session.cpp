// Scripted-session commands and print targets of the services:
//   ads fill FORMAT on|off|auto   force loads of a format to fill, fail, or follow the table
//   ads finish                    the rewarded video on screen plays to its end (and pays)
//   ads close                     the player closes the full-screen ad on screen
//   print ads · print analytics · print remote
#include <nlohmann/json.hpp>

#include "game/services/ads_manager.h"
#include "game/services/ads_manager_native.h"
#include "game/services/remote_config_manager.h"
#include "platform/ads/mediation.h"
#include "platform/ads/second_network.h"
#include "platform/analytics/analytics.h"
#include "platform/engine/session.h"
#include "platform/remote_config/client.h"

namespace {

using nlohmann::json;

// Takes a snapshot of both networks, the simulation and the two ad managers. Much of it appears
// twice: nested for reading a full print, and as flat top-level keys that a script can compare by
// a single name.
json adsState() {
  auto& sim = adsim::Simulation::get();
  auto& med = adsim::MediationSdk::get();
  json j;
  j["mediation"] = {{"initialized", med.IsInitialized()},
                    {"consent", med.HasUserConsent()},
                    {"debugger", med.debuggerShown()}};
  j["second_network"] = {{"initialized", adsim::SecondNetwork::get().initialized()}};
  json shown = json::array();
  // Full-screen ads carry a flag and other views carry their rectangle, so the presence of
  // "full_screen" tells the two kinds apart further down. The countdown and the earned flag are
  // added for rewarded videos only.
  for (const auto& v : sim.views()) {
    json e = {{"format", adsim::formatKey(v.format)}, {"network", v.network}, {"unit", v.unit}};
    if (v.fullScreen) {
      e["full_screen"] = true;
      if (v.format == adsim::Format::Rewarded) {
        e["seconds_left"] = v.secondsLeft;
        e["reward_earned"] = v.rewardEarned;
      }
    } else {
      e["rect"] = {v.x, v.y, v.w, v.h};
    }
    shown.push_back(std::move(e));
  }
  j["shown"] = shown;
  json units = json::array();
  for (const auto& [id, u] : med.units())
    units.push_back({{"unit", id}, {"format", adsim::formatKey(u.format)}, {"state", u.state}});
  j["units"] = units;
  json loaded = json::object();
  AdsManager* m = AdsManager::Instance;
  // Without an AdsManager these keys are left out altogether rather than set to false, and so are
  // their flat copies.
  if (m) {
    loaded["interstitial"] = med.IsInterstitialReady(m->InterstitialAdUnitId);
    loaded["rewarded"] = med.IsRewardedAdReady(m->RewardedAdUnitId);
    loaded["appopen"] = med.IsAppOpenAdReady(m->AppOpenAdUnitId);
    j["showTime"] = m->showTime;
    j["adDelay"] = m->adDelay;
    j["isAppOpenShow"] = m->isAppOpenShow;
    j["isBannerAdLoaded"] = m->isBannerAdLoaded;
    j["isMRecAdLoaded"] = m->isMRecAdLoaded;
  }
  if (AdsManagerNative* n = AdsManagerNative::Instance) {
    // The pointer is tested first because the view is null until one has been created; that case
    // reads as false.
    loaded["second_mrec"] = n->largeBannerView && n->largeBannerView->loaded();
    loaded["second_appopen"] = n->appOpen && n->appOpen->CanShowAd();
    loaded["second_interstitial"] = n->interstitial && n->interstitial->CanShowAd();
    loaded["second_rewarded"] = n->rewardedAd && n->rewardedAd->CanShowAd();
  }
  // An entry such as "rewarded" here is copied below to the top level as "rewarded_loaded".
  j["loaded"] = loaded;
  // Flat keys for `expect ads KEY VALUE`.
  for (auto it = loaded.begin(); it != loaded.end(); ++it) j[it.key() + "_loaded"] = it.value();
  json formats = json::array();
  // Null is set beforehand so the key exists even when no full-screen ad is up. The network,
  // seconds_left and reward_earned keys appear only when there is one to describe. If several were
  // listed, the last would win.
  j["full_screen"] = nullptr;
  for (const auto& e : shown) {
    formats.push_back(e["format"]);
    if (e.contains("full_screen")) {
      j["full_screen"] = e["format"];
      j["full_screen_network"] = e["network"];
      if (e.contains("seconds_left")) {
        j["seconds_left"] = e["seconds_left"];
        j["reward_earned"] = e["reward_earned"];
      }
    }
  }
  j["shown_formats"] = formats;
  j["isOtherAd"] = AdsManagerNative::isOtherAd;
  j["rewardType"] = AdsManager::rewardType;
  const auto& c = sim.counts();
  json counts = json::object();
  // The index serves both as the enum value and as the position in the count arrays, so the
  // formats must run from 0 to kFormatCount - 1 without gaps.
  for (int i = 0; i < adsim::kFormatCount; ++i) {
    counts[adsim::formatKey(static_cast<adsim::Format>(i))] = {
        {"loads", c.loads[i]}, {"fills", c.fills[i]}, {"shows", c.shows[i]}};
  }
  counts["rewards"] = c.rewards;
  counts["closed_early"] = c.closedEarly;
  j["counts"] = counts;
  // The settings table's fill rate of each format, and what `ads fill` forces ("auto": the rate).
  json rates = json::object(), fill = json::object();
  for (int i = 0; i < adsim::kFormatCount; ++i) {
    auto f = static_cast<adsim::Format>(i);
    rates[adsim::formatKey(f)] = sim.settings().formats[i].fillRate;
    // The override has three states: no value means the fill rate decides, while true and false
    // force the outcome. Testing only `*o` would lose the first.
    auto o = sim.fillOverride(f);
    fill[adsim::formatKey(f)] = o ? (*o ? "on" : "off") : "auto";
  }
  j["fill_rates"] = rates;
  j["fill"] = fill;
  j["rewards"] = c.rewards;
  j["closed_early"] = c.closedEarly;
  // Repeats the nested counts under flat names: two shows of the format whose key is "rewarded"
  // give counts.rewarded.shows = 2 and rewarded_shows = 2.
  for (int i = 0; i < adsim::kFormatCount; ++i) {
    const std::string k = adsim::formatKey(static_cast<adsim::Format>(i));
    j[k + "_shows"] = c.shows[i];
    j[k + "_loads"] = c.loads[i];
    j[k + "_fills"] = c.fills[i];
  }
  return j;
}

// Lists the journalled events with their delivery flag, next to the totals. Queue figures come
// from the store, while deliveries, attempts and failures come from the client's statistics.
json analyticsState() {
  auto& a = analytics::Analytics::get();
  json events = json::array();
  for (const auto& e : a.journal()) {
    // The last argument turns exceptions off, so a summary that is not valid JSON yields a
    // discarded value instead of ending the print.
    json body = json::parse(e.summary, nullptr, false);
    events.push_back({{"event", body}, {"delivered", e.delivered}});
  }
  auto* store = a.store();
  // "collector" says only that a URL is configured, not that anything answers there.
  return {{"queued", store->count()},
          {"kept_in_memory", store->kept()},
          {"delivered", a.stats().delivered},
          {"dropped", store->dropped()},
          {"attempts", a.stats().attempts},
          {"failures", a.stats().failures},
          {"collector", !a.settings().url.empty()},
          {"events", events}};
}

// Shows two sides of the same settings: the holder's three fields, which the ad managers read, and
// the client's own values. They can differ, since the fields keep their scene values until a fetch
// has been activated. Without a holder the three fields are absent.
json remoteState() {
  auto& rc = remote_config::Client::DefaultInstance();
  auto info = rc.Info();
  json j;
  if (auto* m = RemoteConfigManager::instance) {
    j["adDelay"] = m->adDelay;
    j["maxRect"] = m->maxRect;
    j["openAd"] = m->openAd;
  }
  // Until a fetch has ended there is no outcome to report, so "none" is printed in place of the
  // client's status.
  j["status"] = info.fetchesEnded ? remote_config::statusName(info.lastFetchStatus) : "none";
  j["error"] = info.lastError;
  j["fetches"] = info.fetchesEnded;
  j["values"] = rc.AllValues();
  return j;
}

// Constructing this static object hands over the function that adds the command and the print
// hooks, so no other code has to name them.
engine::SessionExtension servicesSession([](engine::ScriptSession& s) {
  s.addCommand("ads", [](engine::ScriptSession& s, const engine::ScriptLine& l) {
    auto& sim = adsim::Simulation::get();
    // A bare "ads" gives an empty word, which matches no branch and ends in the usage message.
    const std::string what = l.words.size() > 1 ? l.words[1] : "";
    if (what == "fill") {
      adsim::Format f;
      // The word count is tested first so that words[2] exists when it is parsed. The lines below
      // rely on s.bad not returning, as they read words[3] and the format that parseFormatKey
      // fills in.
      if (l.words.size() != 4 || !adsim::parseFormatKey(l.words[2], &f))
        s.bad("usage: ads fill banner|mrec|interstitial|rewarded|appopen on|off|auto");
      const std::string& v = l.words[3];
      if (v == "on") sim.setFillOverride(f, true);
      else if (v == "off") sim.setFillOverride(f, false);
      else if (v == "auto") sim.setFillOverride(f, std::nullopt);
      else s.bad("ads fill: expected on, off or auto, got " + v);
    } else if (what == "finish" && l.words.size() == 2) {
      // Having no video to finish is a matter of timing, not of syntax, so it gets a note; extra
      // words after "finish" fall through to the usage message instead.
      if (!sim.finishVideo()) s.note("ads finish: no rewarded video is on screen");
    } else if (what == "close" && l.words.size() == 2) {
      if (!sim.closeFullScreen()) s.note("ads close: no full-screen ad is on screen");
    } else {
      s.bad("usage: ads fill FORMAT on|off|auto · ads finish · ads close");
    }
  });
  // The state is built inside the hook, so each print shows the values of that moment.
  s.addPrintHook("ads", [](engine::ScriptSession&, const engine::ScriptLine&) { return adsState(); });
  s.addPrintHook("analytics",
                 [](engine::ScriptSession&, const engine::ScriptLine&) { return analyticsState(); });
  s.addPrintHook("remote",
                 [](engine::ScriptSession&, const engine::ScriptLine&) { return remoteState(); });
});

}  // namespace
