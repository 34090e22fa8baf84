/*
 * Simulates an ad mediation SDK: loads, shows and their events come from timers and callbacks of
 * the shared Simulation. Each ad unit is an entry in units_ under its id, and a load ends in a
 * delayed fill roll that updates the entry before the loaded or failed event goes out. A
 * full-screen ad is used up by being shown and has to be loaded again, while a banner stays loaded
 * and retries by itself after a failed load. Delayed callbacks keep the id, not a reference to the
 * entry, and look it up again when they run.
 */
#include "platform/ads/mediation.h"

#include "platform/base/log.h"

namespace adsim {

namespace {
constexpr int kNoFill = 204;
}

MediationSdk& MediationSdk::get() {
  static MediationSdk sdk;
  return sdk;
}

// Assigning over the object keeps its address, so references from get() and the `this` held by
// pending callbacks still point to it. A pending load then finds no unit and returns, unless the
// same id has been added again.
void MediationSdk::reset() {
  *this = MediationSdk();
}

FormatEvents& MediationSdk::events(Format f) {
  switch (f) {
    case Format::Banner:
      return Banner;
    case Format::MRec:
      return MRec;
    case Format::Interstitial:
      return Interstitial;
    case Format::Rewarded:
      return Rewarded;
    case Format::AppOpen:
      return AppOpen;
  }
  // Reached only by a value that no case names.
  return Banner;
}

void MediationSdk::InitializeSdk() {
  // A repeated call, during initialisation or after it, starts no second timer.
  if (initialized_ || initializing_) return;
  initializing_ = true;
  engine::log::info("ads: " + std::string(kPlatformName) + " initialising (simulated; no traffic "
                    "leaves the machine)");
  Simulation::get().after(Simulation::get().settings().initSeconds, [this] {
    initializing_ = false;
    // Set before the event, so that subscribers already find the SDK initialised.
    initialized_ = true;
    OnSdkInitializedEvent.emit();
  });
}

void MediationSdk::ShowMediationDebugger() {
  debuggerShown_ = true;
  // The lines are built when the callback runs, so they show the units as they are then.
  Simulation::get().setDebugger(true, [this] {
    std::vector<std::string> lines;
    lines.push_back(std::string(kPlatformName) + (initialized_ ? ": initialised" : ": not initialised") +
                    (consent_ ? ", consent given" : ", no consent"));
    for (const auto& [id, u] : units_)
      lines.push_back(std::string(formatKey(u.format)) + "  " + id + "  " + u.state +
                      (u.network.empty() ? "" : "  (" + u.network + ")"));
    if (units_.empty()) lines.push_back("no ad units yet");
    return lines;
  });
}

void MediationSdk::HideMediationDebugger() {
  debuggerShown_ = false;
  Simulation::get().setDebugger(false, nullptr);
}

std::string MediationSdk::pickNetwork() {
  // Rotates through three networks: a pick_ of 4 gives entry 1. It is called only after a fill, so
  // failed loads do not use up a turn.
  return kNetworks[pick_++ % 3];
}

// Reads u.network, so a load has to pick the network before it calls this for its events.
AdInfo MediationSdk::info(const Unit& u) const {
  Impression imp = Simulation::get().impression(u.format, u.network, u.id);
  return {u.id, imp.format, u.network, imp.revenue};
}

void MediationSdk::createBannerUnit(Format f, const std::string& unit, BannerPosition pos,
                                    float w, float h) {
  // An id that is already known is left as it is, even if the format, position or size differs.
  if (units_.count(unit)) return;
  Unit u;
  u.id = unit;
  u.format = f;
  u.state = "created";
  u.bannerId = Simulation::get().addBanner(f, kPlatformName, unit, pos, w, h);
  // Must be stored before loadBanner, which looks the unit up by id and gives up when it is
  // missing.
  units_[unit] = u;
  loadBanner(unit);
}

void MediationSdk::CreateBanner(const std::string& unit, BannerPosition pos) {
  createBannerUnit(Format::Banner, unit, pos, 320, 50);
}
void MediationSdk::CreateMRec(const std::string& unit, BannerPosition pos) {
  createBannerUnit(Format::MRec, unit, pos, 300, 250);
}

void MediationSdk::SetBannerBackgroundColor(const std::string&, float, float, float, float) {
  // The simulated banner always draws its own opaque card; the colour only shows around it.
}

void MediationSdk::loadBanner(const std::string& unit) {
  auto it = units_.find(unit);
  if (it == units_.end()) return;
  it->second.loading = true;
  it->second.state = "loading";
  Format f = it->second.format;
  Simulation& sim = Simulation::get();
  sim.after(sim.settings().formats[static_cast<int>(f)].loadLatencySeconds, [this, unit, f] {
    auto it = units_.find(unit);
    if (it == units_.end()) return;
    Unit& u = it->second;
    u.loading = false;
    Simulation& sim = Simulation::get();
    if (sim.rollFill(f)) {
      u.loaded = true;
      u.network = pickNetwork();
      // ShowBanner may have been called while the load was running; the stored wish takes effect
      // here.
      u.state = u.shown ? "shown" : "ready";
      sim.setBannerShown(u.bannerId, u.shown);
      events(f).OnAdLoadedEvent.emit(unit, info(u));
      // Pays for a banner that was asked for before it had loaded. One shown after loading is paid
      // for in setBannerVisible.
      if (u.shown) events(f).OnAdRevenuePaidEvent.emit(unit, info(u));
    } else {
      u.loaded = false;
      u.state = "failed";
      sim.setBannerShown(u.bannerId, false);
      events(f).OnAdLoadFailedEvent.emit(unit, {kNoFill, "No fill"});
      // Goes back through loadBanner, so retries continue until a fill and end if the unit is
      // gone.
      sim.after(sim.settings().bannerRetrySeconds, [this, unit] { loadBanner(unit); });
    }
  });
}

void MediationSdk::setBannerVisible(const std::string& unit, bool shown) {
  auto it = units_.find(unit);
  if (it == units_.end()) {
    engine::log::warning("ads: no banner unit " + unit + " was created");
    return;
  }
  Unit& u = it->second;
  // The earlier value keeps a repeated show from paying twice; hiding and showing again does pay
  // again.
  bool was = u.shown;
  u.shown = shown;
  // A banner that has not loaded (or failed) has nothing to draw yet.
  Simulation::get().setBannerShown(u.bannerId, shown && u.loaded);
  // Without a loaded ad the state keeps saying "loading" or "failed", while the wish to show is
  // remembered in u.shown.
  if (u.loaded) u.state = shown ? "shown" : "hidden";
  if (shown && !was && u.loaded) events(u.format).OnAdRevenuePaidEvent.emit(unit, info(u));
}

void MediationSdk::ShowBanner(const std::string& unit) {
  setBannerVisible(unit, true);
}
void MediationSdk::HideBanner(const std::string& unit) {
  setBannerVisible(unit, false);
}
void MediationSdk::ShowMRec(const std::string& unit) {
  setBannerVisible(unit, true);
}
void MediationSdk::HideMRec(const std::string& unit) {
  setBannerVisible(unit, false);
}

void MediationSdk::load(Format f, const std::string& unit) {
  // Creates the entry on first use, so full-screen units need no separate create call.
  Unit& u = units_[unit];
  u.id = unit;
  u.format = f;
  if (u.loading || u.loaded) return;  // one load at a time; a ready ad stays ready
  u.loading = true;
  u.state = "loading";
  Simulation& sim = Simulation::get();
  sim.after(sim.settings().formats[static_cast<int>(f)].loadLatencySeconds, [this, unit, f] {
    auto it = units_.find(unit);
    if (it == units_.end()) return;
    Unit& u = it->second;
    u.loading = false;
    if (Simulation::get().rollFill(f)) {
      u.loaded = true;
      u.network = pickNetwork();
      u.state = "ready";
      events(f).OnAdLoadedEvent.emit(unit, info(u));
    } else {
      u.state = "failed";
      // Unlike banners, nothing is retried here; the caller has to load again.
      events(f).OnAdLoadFailedEvent.emit(unit, {kNoFill, "No fill"});
    }
  });
}

bool MediationSdk::IsInterstitialReady(const std::string& unit) const {
  auto it = units_.find(unit);
  // All formats share one id table, so the format is compared too: a loaded rewarded unit is not a
  // ready interstitial.
  return it != units_.end() && it->second.loaded && it->second.format == Format::Interstitial;
}
bool MediationSdk::IsRewardedAdReady(const std::string& unit) const {
  auto it = units_.find(unit);
  return it != units_.end() && it->second.loaded && it->second.format == Format::Rewarded;
}
bool MediationSdk::IsAppOpenAdReady(const std::string& unit) const {
  auto it = units_.find(unit);
  return it != units_.end() && it->second.loaded && it->second.format == Format::AppOpen;
}

void MediationSdk::show(Format f, const std::string& unit) {
  auto it = units_.find(unit);
  if (it == units_.end() || !it->second.loaded) {
    engine::log::warning(std::string("ads: show of ") + formatKey(f) + " unit " + unit +
                         " with nothing loaded");
    return;
  }
  Unit& u = it->second;
  // Copied into the callbacks, so all events of this show report the same network and revenue even
  // if a later load changes the unit.
  AdInfo ai = info(u);
  Simulation::FullScreenCallbacks cb;
  cb.displayed = [this, unit, f, ai] { events(f).OnAdDisplayedEvent.emit(unit, ai); };
  cb.paid = [this, unit, f, ai](const Impression&) {
    events(f).OnAdRevenuePaidEvent.emit(unit, ai);
  };
  cb.rewarded = [this, unit, f, ai] { events(f).OnAdReceivedRewardEvent.emit(unit, Reward{}, ai); };
  cb.closed = [this, unit, f, ai] {
    auto it = units_.find(unit);
    if (it != units_.end()) it->second.state = "hidden";
    events(f).OnAdHiddenEvent.emit(unit, ai);
  };
  // Marked as used before the show starts, so a callback that runs during the call already sees it
  // spent. The next ad can be loaded while this one is up.
  u.loaded = false;
  u.state = "showing";
  if (!Simulation::get().showFullScreen(f, kPlatformName + std::string(" / ") + u.network, unit,
                                        std::move(cb))) {
    // The show was refused, so the ad was not used and becomes ready again without a new load.
    u.loaded = true;
    u.state = "ready";
    engine::log::warning("ads: a full-screen ad is already up; " + unit + " not shown");
  }
}

}  // namespace adsim
