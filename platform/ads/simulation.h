// The simulated ad networks' shared core: a settings table, a seeded random source, a clock that
// the host ticks on the main thread, and what is on screen. Both simulated SDKs (mediation.h and
// second_network.h) are thin faces over it.
//
// Nothing here touches the network: a "load" is a roll against the format's fill rate after
// its latency, an "impression" pays the format's revenue from the table. Everything that the
// player sees is handed to a Surface (surface.h), which draws it as a plainly labelled
// simulated ad; without a surface nothing is drawn.
//
// Determinism: given the same seed, settings and sequence of calls and ticks, the same loads
// succeed and fail at the same times, so scripted sessions print the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace adsim {

enum class Format { Banner = 0, MRec, Interstitial, Rewarded, AppOpen };
inline constexpr int kFormatCount = 5;
// "banner", "mrec", "interstitial", "rewarded", "appopen" (as script commands spell them).
const char* formatKey(Format f);
bool parseFormatKey(std::string_view s, Format* out);
// As the SDKs report the format in an impression record: "BANNER", "MREC", "INTER",
// "REWARDED", "APPOPEN".
const char* formatLabel(Format f);

struct FormatSettings {
  double fillRate = 1;          // chance that a load fills, 0..1
  double loadLatencySeconds = 1;  // from the load request to its notification
  double revenuePerImpression = 0.002;  // USD
};

// The networks' settings table as shipped: fill rates as mediated networks report them for a
// casual game (banners fill nearly always, full-screen formats less often, app-open ads least),
// so loads fail now and then and the game meets its no-fill paths. Which loads fail is fixed by
// the seed (--seed); `ads fill FORMAT on|off` overrides a format, `auto` goes back to this.
std::array<FormatSettings, kFormatCount> defaultFormatSettings();

struct SimSettings {
  std::array<FormatSettings, kFormatCount> formats = defaultFormatSettings();
  // Length of a rewarded video: the reward notification fires when it has played this long.
  double rewardDelaySeconds = 15;
  // Seconds from the start-up call to the initialised notification.
  double initSeconds = 0.5;
  // Seconds before a banner that failed to load is tried again (the SDK's own refresh).
  double bannerRetrySeconds = 30;
};

// Reads a settings table (JSON, see README.md) over `out`: keys it leaves out keep their value. Unknown keys, wrong types and values out of
// range are refused with a message naming the key; `out` is left alone then.
bool parseSimSettings(std::string_view json, SimSettings* out, std::string* error);

// One thing on screen, for the Surface.
struct AdView {
  int id = 0;
  Format format = Format::Banner;
  std::string network;  // "Simulated Mediation", "Simulated Network B"
  std::string unit;
  // Banners: anchored box in pixels (origin bottom-left) for a screen of screenW x screenH.
  float x = 0, y = 0, w = 0, h = 0;
  bool fullScreen = false;
  // Rewarded: seconds left before the reward; 0 once earned.
  double secondsLeft = 0;
  bool rewardEarned = false;
};

class Surface {
 public:
  virtual ~Surface() = default;
  // Everything that is on screen now (banners first, then at most one full-screen ad); called
  // after every change and every tick while a countdown runs.
  virtual void sync(const std::vector<AdView>& views) = 0;
  // The debugging screen: one line per ad unit with its state; `shown` false takes it down.
  virtual void debugger(bool /*shown*/, const std::vector<std::string>& /*lines*/) {}
};

// Where a banner sits.
enum class BannerPosition { TopCenter, TopRight, BottomRight, BottomCenter, Centered };
const char* positionName(BannerPosition p);

// An impression's record, as the revenue notifications carry it.
struct Impression {
  std::string networkName;
  std::string unit;
  std::string format;  // formatLabel()
  double revenue = 0;
};

class Simulation {
 public:
  static Simulation& get();

  // Back to the start state (settings, seed, overrides, counters, pending work, views).
  void reset();
  void seed(std::uint64_t s);
  SimSettings& settings() { return settings_; }
  // Forces loads of a format to fill (true) or not (false); nullopt: the fill rate decides.
  void setFillOverride(Format f, std::optional<bool> fill);
  std::optional<bool> fillOverride(Format f) const { return fillOverride_[static_cast<int>(f)]; }
  void setSurface(std::unique_ptr<Surface> surface);
  Surface* surface() const { return surface_.get(); }
  void setScreen(float w, float h, float dpi);

  // The host's clock (seconds, main thread). Runs everything that is due.
  void tick(double now);
  double now() const { return now_; }
  // Runs `fn` from the tick at or after now() + delay.
  void after(double delay, std::function<void()> fn);
  // Rolls a load of `f`: true when it fills.
  bool rollFill(Format f);

  // --- Banners ----------------------------------------------------------------------------
  // Size in pixels for a size in density-independent points at the screen's dpi.
  float px(float dp) const;
  int addBanner(Format f, std::string network, std::string unit, BannerPosition pos, float wDp,
                float hDp);
  void setBannerShown(int id, bool shown);
  void removeBanner(int id);
  bool bannerShown(int id) const;

  // --- Full-screen ads --------------------------------------------------------------------
  struct FullScreenCallbacks {
    std::function<void()> displayed;
    std::function<void()> rewarded;  // rewarded videos, when the countdown ends
    std::function<void()> closed;
    std::function<void(const Impression&)> paid;
  };
  // Puts a full-screen ad up. False (nothing shown) when one is already up.
  bool showFullScreen(Format f, std::string network, std::string unit, FullScreenCallbacks cb);
  bool fullScreenUp() const { return fullScreen_.has_value(); }
  // What is up, if anything.
  std::optional<AdView> fullScreenView() const;
  // The video plays to its end now (the reward fires); false when no rewarded video is up.
  bool finishVideo();
  // The player closes the full-screen ad (a rewarded video closed early grants nothing); false
  // when none is up.
  bool closeFullScreen();
  // Revenue of one impression of `f` by the settings table.
  Impression impression(Format f, const std::string& network, const std::string& unit) const;

  std::vector<AdView> views() const;

  // The debugging screen, listing what `lines` gives (refreshed after every change).
  void setDebugger(bool shown, std::function<std::vector<std::string>()> lines);
  bool debuggerShown() const { return debuggerShown_; }

  // Counters for print targets and tests.
  struct Counts {
    std::array<int, kFormatCount> loads{};
    std::array<int, kFormatCount> fills{};
    std::array<int, kFormatCount> shows{};
    int rewards = 0;
    int closedEarly = 0;
  };
  const Counts& counts() const { return counts_; }
  Counts& mutableCounts() { return counts_; }

 private:
  Simulation();
  void publish();

  struct Banner {
    int id;
    Format format;
    std::string network, unit;
    BannerPosition pos;
    float wDp, hDp;
    bool shown = false;
  };
  struct FullScreen {
    int id;
    Format format;
    std::string network, unit;
    double rewardAt = 0;
    bool rewardEarned = false;
    FullScreenCallbacks cb;
  };
  struct Pending {
    double due;
    std::uint64_t seq;
    std::function<void()> fn;
  };

  SimSettings settings_;
  std::mt19937_64 rng_;
  std::array<std::optional<bool>, kFormatCount> fillOverride_{};
  std::unique_ptr<Surface> surface_;
  float screenW_ = 1920, screenH_ = 1080, dpi_ = 96;
  double now_ = 0;
  std::uint64_t seq_ = 0;
  int nextId_ = 1;
  std::vector<Pending> pending_;
  std::vector<Banner> banners_;
  std::optional<FullScreen> fullScreen_;
  Counts counts_;
  bool debuggerShown_ = false;
  std::function<std::vector<std::string>()> debugLines_;
};

}  // namespace adsim
