/*
 * Simulates ad loading and display on a clock that moves only when the host calls tick(). Callers
 * queue delayed work with after(), and tick() runs it once due; rollFill() decides from an
 * override or the seeded generator whether a load fills. Banners and the single full-screen slot
 * hold what is up, and changes to them go through publish(), which hands the surface a complete
 * list rebuilt by views(). Callbacks may call back into the simulation, so state is updated and
 * the callbacks are copied or moved out before they run.
 */
#include "platform/ads/simulation.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace adsim {

namespace {
constexpr std::uint64_t kDefaultSeed = 0x6164'7369'6d75ULL;
// Both tables are indexed by the numeric value of Format, so their order must follow the enum;
// parseFormatKey() also casts an index back to a Format.
constexpr const char* kKeys[kFormatCount] = {"banner", "mrec", "interstitial", "rewarded",
                                              "appopen"};
constexpr const char* kLabels[kFormatCount] = {"BANNER", "MREC", "INTER", "REWARDED", "APPOPEN"};
}  // namespace

// Only the fill rates differ by format here; latency and revenue keep the defaults of
// FormatSettings.
std::array<FormatSettings, kFormatCount> defaultFormatSettings() {
  std::array<FormatSettings, kFormatCount> f{};
  f[static_cast<int>(Format::Banner)].fillRate = 0.95;
  f[static_cast<int>(Format::MRec)].fillRate = 0.9;
  f[static_cast<int>(Format::Interstitial)].fillRate = 0.85;
  f[static_cast<int>(Format::Rewarded)].fillRate = 0.8;
  f[static_cast<int>(Format::AppOpen)].fillRate = 0.7;
  return f;
}

const char* formatKey(Format f) {
  return kKeys[static_cast<int>(f)];
}
const char* formatLabel(Format f) {
  return kLabels[static_cast<int>(f)];
}
// Matches the exact lower-case key; `*out` is left untouched when nothing matches.
bool parseFormatKey(std::string_view s, Format* out) {
  for (int i = 0; i < kFormatCount; ++i) {
    if (s == kKeys[i]) {
      *out = static_cast<Format>(i);
      return true;
    }
  }
  return false;
}

const char* positionName(BannerPosition p) {
  switch (p) {
    case BannerPosition::TopCenter:
      return "top-center";
    case BannerPosition::TopRight:
      return "top-right";
    case BannerPosition::BottomRight:
      return "bottom-right";
    case BannerPosition::BottomCenter:
      return "bottom-center";
    case BannerPosition::Centered:
      return "centered";
  }
  return "centered";
}

bool parseSimSettings(std::string_view text, SimSettings* out, std::string* error) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value and
  // is refused below.
  nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    *error = "the ad settings are not a JSON object";
    return false;
  }
  // Values are written to a copy that starts from the current settings, so omitted keys keep their
  // value and a refusal halfway through changes nothing in `*out`.
  SimSettings s = *out;
  // A comment is for people reading the file; it sets nothing.
  doc.erase("comment");
  // Both bounds are inclusive: for a fill rate, 0 and 1 pass, while 1.5 on banner gives
  // "formats.banner.fillRate must be between 0.0 and 1.0".
  auto number = [&](const nlohmann::json& j, const std::string& where, double lo, double hi,
                    double* dst) {
    if (!j.is_number()) {
      *error = where + " must be a number";
      return false;
    }
    double v = j.get<double>();
    if (!std::isfinite(v) || v < lo || v > hi) {
      *error = where + " must be between " + nlohmann::json(lo).dump() + " and " +
               nlohmann::json(hi).dump();
      return false;
    }
    *dst = v;
    return true;
  };
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& k = it.key();
    if (k == "rewardDelaySeconds") {
      if (!number(*it, k, 0, 600, &s.rewardDelaySeconds)) return false;
    } else if (k == "initSeconds") {
      if (!number(*it, k, 0, 60, &s.initSeconds)) return false;
    } else if (k == "bannerRetrySeconds") {
      // The lower bound is above zero so that a retry does not fall due in the same tick that
      // queued it.
      if (!number(*it, k, 0.1, 3600, &s.bannerRetrySeconds)) return false;
    } else if (k == "formats") {
      if (!it->is_object()) {
        *error = "formats must be an object";
        return false;
      }
      for (auto f = it->begin(); f != it->end(); ++f) {
        Format fmt;
        if (!parseFormatKey(f.key(), &fmt)) {
          *error = "formats." + f.key() + ": not a format (banner, mrec, interstitial, rewarded, "
                   "appopen)";
          return false;
        }
        if (!f->is_object()) {
          *error = "formats." + f.key() + " must be an object";
          return false;
        }
        FormatSettings& fs = s.formats[static_cast<int>(fmt)];
        for (auto v = f->begin(); v != f->end(); ++v) {
          std::string where = "formats." + f.key() + "." + v.key();
          if (v.key() == "fillRate") {
            if (!number(*v, where, 0, 1, &fs.fillRate)) return false;
          } else if (v.key() == "loadLatencySeconds") {
            if (!number(*v, where, 0, 600, &fs.loadLatencySeconds)) return false;
          } else if (v.key() == "revenuePerImpression") {
            if (!number(*v, where, 0, 1000, &fs.revenuePerImpression)) return false;
          } else {
            *error = where + ": unknown key";
            return false;
          }
        }
      }
    } else {
      *error = k + ": unknown key";
      return false;
    }
  }
  *out = s;
  return true;
}

Simulation::Simulation() : rng_(kDefaultSeed) {}

Simulation& Simulation::get() {
  static Simulation s;
  return s;
}

// Queued work and the callbacks of an ad on screen are dropped without being called. Ids start
// again at 1, so an id held from before a reset must not be used after it.
void Simulation::reset() {
  settings_ = {};
  rng_.seed(kDefaultSeed);
  fillOverride_ = {};
  surface_.reset();
  screenW_ = 1920;
  screenH_ = 1080;
  dpi_ = 96;
  now_ = 0;
  seq_ = 0;
  nextId_ = 1;
  pending_.clear();
  banners_.clear();
  fullScreen_.reset();
  counts_ = {};
  debuggerShown_ = false;
  debugLines_ = nullptr;
}

// Because of the XOR, seed 0 gives the same sequence as a fresh reset().
void Simulation::seed(std::uint64_t s) {
  rng_.seed(s ^ kDefaultSeed);
}

void Simulation::setFillOverride(Format f, std::optional<bool> fill) {
  fillOverride_[static_cast<int>(f)] = fill;
}

// Publishing at once shows a new surface what is already up; a null surface turns drawing off.
void Simulation::setSurface(std::unique_ptr<Surface> surface) {
  surface_ = std::move(surface);
  publish();
}

void Simulation::setScreen(float w, float h, float dpi) {
  // Unchanged values return early, so the host can pass the screen size each frame without causing
  // a sync.
  if (w == screenW_ && h == screenH_ && dpi == dpi_) return;
  screenW_ = w;
  screenH_ = h;
  dpi_ = dpi;
  if (!banners_.empty()) publish();
}

void Simulation::after(double delay, std::function<void()> fn) {
  // The negated test also catches NaN, which would break the ordering by due time in tick().
  if (!(delay > 0)) delay = 0;
  pending_.push_back({now_ + delay, seq_++, std::move(fn)});
}

void Simulation::tick(double now) {
  // The clock does not run backwards: an earlier time leaves now_ as it is, and work already due
  // still runs.
  if (now > now_) now_ = now;
  // Due work in the order it is due (ties in the order asked); work may add more.
  for (int guard = 0; guard < 10000; ++guard) {
    auto it = std::min_element(pending_.begin(), pending_.end(), [](auto& a, auto& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    if (it == pending_.end() || it->due > now_) break;
    // The function is moved out and its entry erased before the call, since the call may grow or
    // clear pending_ and invalidate the iterator.
    auto fn = std::move(it->fn);
    pending_.erase(it);
    if (fn) fn();
  }
  // Checked after the queue, so an ad put up by due work is covered too. With a 15 second delay,
  // an ad shown at 10 has rewardAt 25: tick(18) publishes 7 seconds left and tick(25) grants the
  // reward.
  if (fullScreen_ && fullScreen_->format == Format::Rewarded && !fullScreen_->rewardEarned) {
    if (now_ >= fullScreen_->rewardAt) {
      finishVideo();
    } else {
      publish();  // the countdown moved
    }
  }
}

bool Simulation::rollFill(Format f) {
  int i = static_cast<int>(f);
  ++counts_.loads[i];
  bool fill;
  // An override draws no random number, so overridden loads do not advance the seeded sequence
  // that later rolls use.
  if (fillOverride_[i]) {
    fill = *fillOverride_[i];
  } else {
    double r = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
    // The draw lies in [0, 1), so a rate of 0 does not fill and a rate of 1 does.
    fill = r < settings_.formats[i].fillRate;
  }
  if (fill) ++counts_.fills[i];
  return fill;
}

// One point is one pixel at 160 dpi, also the fallback for a non-positive dpi. At 96 dpi, 50
// points give 50 * 96 / 160 = 30 pixels.
float Simulation::px(float dp) const {
  float dpi = dpi_ > 0 ? dpi_ : 160;
  return std::round(dp * dpi / 160.0f);
}

// A banner starts hidden, so nothing is published until setBannerShown().
int Simulation::addBanner(Format f, std::string network, std::string unit, BannerPosition pos,
                          float wDp, float hDp) {
  Banner b{nextId_++, f, std::move(network), std::move(unit), pos, wDp, hDp};
  banners_.push_back(std::move(b));
  return banners_.back().id;
}

void Simulation::setBannerShown(int id, bool shown) {
  for (auto& b : banners_) {
    // Only a real change counts as a show and is published; repeating the same state does nothing.
    if (b.id == id && b.shown != shown) {
      b.shown = shown;
      if (shown) ++counts_.shows[static_cast<int>(b.format)];
      publish();
    }
  }
}

bool Simulation::bannerShown(int id) const {
  for (auto& b : banners_)
    if (b.id == id) return b.shown;
  return false;
}

void Simulation::removeBanner(int id) {
  auto it = std::remove_if(banners_.begin(), banners_.end(), [&](auto& b) { return b.id == id; });
  if (it != banners_.end()) {
    banners_.erase(it, banners_.end());
    publish();
  }
}

Impression Simulation::impression(Format f, const std::string& network,
                                  const std::string& unit) const {
  return {network, unit, formatLabel(f), settings_.formats[static_cast<int>(f)].revenuePerImpression};
}

bool Simulation::showFullScreen(Format f, std::string network, std::string unit,
                                FullScreenCallbacks cb) {
  // A refused ad counts no show, and none of its callbacks run.
  if (fullScreen_) return false;
  FullScreen fs{nextId_++, f, std::move(network), std::move(unit), 0, false, std::move(cb)};
  fs.rewardAt = now_ + settings_.rewardDelaySeconds;
  fullScreen_ = std::move(fs);
  ++counts_.shows[static_cast<int>(f)];
  publish();
  // Copies: a callback may close the ad.
  auto displayed = fullScreen_->cb.displayed;
  auto paid = fullScreen_->cb.paid;
  // The record is built before displayed() runs, as that callback may empty fullScreen_; paid()
  // still follows if it does.
  Impression imp = impression(f, fullScreen_->network, fullScreen_->unit);
  if (displayed) displayed();
  if (paid) paid(imp);
  return true;
}

std::optional<AdView> Simulation::fullScreenView() const {
  if (!fullScreen_) return std::nullopt;
  AdView v;
  v.id = fullScreen_->id;
  v.format = fullScreen_->format;
  v.network = fullScreen_->network;
  v.unit = fullScreen_->unit;
  v.fullScreen = true;
  v.x = 0;
  v.y = 0;
  v.w = screenW_;
  v.h = screenH_;
  v.rewardEarned = fullScreen_->rewardEarned;
  // Clamped at zero because the clock may have passed rewardAt before the reward is granted.
  v.secondsLeft = fullScreen_->format == Format::Rewarded && !fullScreen_->rewardEarned
                      ? std::max(0.0, fullScreen_->rewardAt - now_)
                      : 0;
  return v;
}

bool Simulation::finishVideo() {
  if (!fullScreen_ || fullScreen_->format != Format::Rewarded) return false;
  if (fullScreen_->rewardEarned) return true;
  // Set before the callback so that a nested call or a later tick cannot grant the reward twice.
  // The ad itself stays up until closeFullScreen().
  fullScreen_->rewardEarned = true;
  ++counts_.rewards;
  auto rewarded = fullScreen_->cb.rewarded;
  publish();
  if (rewarded) rewarded();
  return true;
}

bool Simulation::closeFullScreen() {
  if (!fullScreen_) return false;
  if (fullScreen_->format == Format::Rewarded && !fullScreen_->rewardEarned) ++counts_.closedEarly;
  auto closed = fullScreen_->cb.closed;
  // The slot is emptied before closed() runs, so that callback can put up the next ad straight
  // away.
  fullScreen_.reset();
  publish();
  if (closed) closed();
  return true;
}

std::vector<AdView> Simulation::views() const {
  std::vector<AdView> out;
  for (const auto& b : banners_) {
    if (!b.shown) continue;
    AdView v;
    v.id = b.id;
    v.format = b.format;
    v.network = b.network;
    v.unit = b.unit;
    v.w = px(b.wDp);
    v.h = px(b.hDp);
    // The origin is bottom-left, so top positions subtract the height. On a 1920 x 1080 screen at
    // 96 dpi, a 320 x 50 point banner is 192 x 30 pixels, and TopCenter puts it at x = 864, y =
    // 1050.
    switch (b.pos) {
      case BannerPosition::TopCenter:
        v.x = (screenW_ - v.w) / 2;
        v.y = screenH_ - v.h;
        break;
      case BannerPosition::TopRight:
        v.x = screenW_ - v.w;
        v.y = screenH_ - v.h;
        break;
      case BannerPosition::BottomRight:
        v.x = screenW_ - v.w;
        v.y = 0;
        break;
      case BannerPosition::BottomCenter:
        v.x = (screenW_ - v.w) / 2;
        v.y = 0;
        break;
      case BannerPosition::Centered:
        v.x = (screenW_ - v.w) / 2;
        v.y = (screenH_ - v.h) / 2;
        break;
    }
    out.push_back(std::move(v));
  }
  if (auto fs = fullScreenView()) out.push_back(*fs);
  return out;
}

void Simulation::setDebugger(bool shown, std::function<std::vector<std::string>()> lines) {
  debuggerShown_ = shown;
  debugLines_ = std::move(lines);
  publish();
}

void Simulation::publish() {
  if (!surface_) return;
  surface_->sync(views());
  // `lines` is called only while the screen is shown, on each publish, so whatever it captures
  // must outlive that time; otherwise the surface gets an empty list.
  surface_->debugger(debuggerShown_, debuggerShown_ && debugLines_ ? debugLines_()
                                                                   : std::vector<std::string>{});
}

}  // namespace adsim
