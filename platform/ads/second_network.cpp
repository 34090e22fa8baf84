/*
 * Turns initialise, load and show calls into delayed work and screen entries on the Simulation
 * singleton, and passes the outcomes back as callbacks and events. A load waits out its format's
 * latency, rolls for a fill and then reports. Queued work can outlive what asked for it, so
 * network callbacks compare generation_ and banner callbacks test a weak pointer before they touch
 * any state.
 */
#include "platform/ads/second_network.h"

#include <cctype>
#include <cmath>

#include "platform/base/log.h"

namespace adsim {

// The only accepted length is 13 + 16 + 1 + 10 = 40 characters, with the slash at index 29.
bool SecondNetwork::validUnit(const std::string& unit) {
  const std::string prefix = "simb-app-pub-";
  if (unit.size() != prefix.size() + 16 + 1 + 10 || unit.rfind(prefix, 0) != 0) return false;
  for (std::size_t i = prefix.size(); i < unit.size(); ++i) {
    bool slot = i == prefix.size() + 16;
    // The cast matters: isdigit() is undefined for a negative char.
    if (slot ? unit[i] != '/' : !std::isdigit(static_cast<unsigned char>(unit[i]))) return false;
  }
  return true;
}

SecondNetwork& SecondNetwork::get() {
  static SecondNetwork n;
  return n;
}

void SecondNetwork::reset() {
  initialized_ = false;
  initializing_ = false;
  initWaiters_.clear();
  // Callbacks already queued hold the old number and return without effect.
  ++generation_;
}

void SecondNetwork::Initialize(std::function<void()> done) {
  if (initialized_) {
    if (done) done();
    return;
  }
  if (done) initWaiters_.push_back(std::move(done));
  // Later callers only join the waiters, so one timer serves them all.
  if (initializing_) return;
  initializing_ = true;
  std::uint64_t gen = generation_;
  Simulation::get().after(Simulation::get().settings().initSeconds, [this, gen] {
    if (gen != generation_) return;
    initializing_ = false;
    initialized_ = true;
    // The list is taken out first because a waiter may call Initialize() again; initialized_ is
    // already true by then, so that call completes at once.
    auto waiters = std::move(initWaiters_);
    initWaiters_.clear();
    for (auto& w : waiters) w();
  });
}

namespace {
AdValue valueOf(Format f) {
  AdValue v;
  // Rounded rather than truncated, since the product can land just below a whole number; 0.002 USD
  // becomes 2000 micros.
  v.ValueMicros = std::llround(
      Simulation::get().settings().formats[static_cast<int>(f)].revenuePerImpression * 1e6);
  return v;
}
}  // namespace

SecondNetwork::BannerView::BannerView(std::string unit, float wDp, float hDp, BannerPosition pos,
                                      Format f)
    : unit_(std::move(unit)), format_(f) {
  bannerId_ = Simulation::get().addBanner(f, kNetworkName, unit_, pos, wDp, hDp);
}

SecondNetwork::BannerView::~BannerView() {
  Simulation::get().removeBanner(bannerId_);
}

void SecondNetwork::BannerView::LoadAd() {
  if (loading_) return;
  loading_ = true;
  // Expires together with the view, which lets the callback detect a destroyed `this` before using
  // it.
  std::weak_ptr<int> alive = alive_;
  Simulation& sim = Simulation::get();
  sim.after(sim.settings().formats[static_cast<int>(format_)].loadLatencySeconds, [this, alive] {
    if (alive.expired()) return;
    loading_ = false;
    loaded_ = Simulation::get().rollFill(format_);
    // A failed reload therefore also takes down a banner that was showing.
    Simulation::get().setBannerShown(bannerId_, shown_ && loaded_);
    if (loaded_) {
      OnBannerAdLoaded.emit();
      if (shown_) OnAdPaid.emit(valueOf(format_));
    } else {
      OnBannerAdLoadFailed.emit(AdError{});
    }
  });
}

void SecondNetwork::BannerView::Show() {
  bool was = shown_;
  shown_ = true;
  Simulation::get().setBannerShown(bannerId_, loaded_);
  // Pays only when a loaded banner goes from hidden to shown. If Show() comes before the load
  // ends, the load callback pays instead.
  if (!was && loaded_) OnAdPaid.emit(valueOf(format_));
}

void SecondNetwork::BannerView::Hide() {
  shown_ = false;
  Simulation::get().setBannerShown(bannerId_, false);
}

void SecondNetwork::Load(Format f, const std::string& unit, LoadCallback done) {
  std::uint64_t gen = generation_;
  Simulation& sim = Simulation::get();
  sim.after(sim.settings().formats[static_cast<int>(f)].loadLatencySeconds,
            [this, gen, f, unit, done = std::move(done)] {
              if (gen != generation_) return;
              if (Simulation::get().rollFill(f)) {
                if (done) done(std::make_shared<FullScreenAd>(f, unit), nullptr);
              } else {
                // The error lives on this stack, so `done` must copy whatever it wants to keep.
                AdError e;
                if (done) done(nullptr, &e);
              }
            });
}

void SecondNetwork::FullScreenAd::Show() {
  Show(nullptr);
}

void SecondNetwork::FullScreenAd::Show(
    std::function<void(const std::string& type, double amount)> onReward) {
  if (!CanShowAd()) {
    OnAdFullScreenContentFailed.emit(AdError{1, "The ad was already shown or destroyed"});
    return;
  }
  Simulation::FullScreenCallbacks cb;
  // The callbacks hold the ad: the network keeps a showing ad alive until it closes, even when
  // its owner lets go of it meanwhile.
  std::shared_ptr<FullScreenAd> self = shared_from_this();
  cb.paid = [self](const Impression&) { self->OnAdPaid.emit(valueOf(self->format_)); };
  cb.rewarded = [onReward] {
    if (onReward) onReward("coins", 1);
  };
  cb.closed = [self] { self->OnAdFullScreenContentClosed.emit(); };
  if (!Simulation::get().showFullScreen(format_, kNetworkName, unit_, std::move(cb))) {
    OnAdFullScreenContentFailed.emit(AdError{2, "Another full-screen ad is up"});
    return;
  }
  // Set only once the simulation has accepted the ad, so one refused because another is up can be
  // shown later.
  used_ = true;
}

}  // namespace adsim
