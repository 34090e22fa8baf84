// What the device reports (memory, screen, network) and what the app asks of it (open a link,
// quit, its version and package identifier). Main thread only.
//
// Every fact can be overridden, so that tests and scripted sessions decide what the game sees;
// an override stands until clearOverrides().
//
// Links: only http://, https:// and the store's market:// are opened. The link goes to the
// desktop's opener (xdg-open on PATH) as a single argument; no shell ever sees it, so a link
// carrying quotes, ';', '$(...)' or newlines is just text. Headless runs only record the links.
#pragma once

#include <string>
#include <vector>

namespace engine {

class Device {
 public:
  // --- Facts ------------------------------------------------------------------------------
  // Total physical memory in MB (sysconf, else /proc/meminfo; 0 when neither answers).
  static int systemMemoryMB();
  // The screen the game draws to, in pixels, and its density in dots per inch.
  static int screenWidth();
  static int screenHeight();
  static float screenDpi();
  // True when some interface other than loopback is up, running and has a routable address.
  // Reads interface state only; no packet is sent.
  static bool internetReachable();

  // What the front end learns from the display (the window's size and the monitor's dpi).
  // Until it says, the screen reads 1920 x 1080 at 96 dpi.
  static void setNativeScreen(int width, int height, float dpi);

  // The input the player used last: the keyboard (also at start), a gamepad, or the pointer
  // (a touch or a click). The front end says so on every key, pad button, stick, click and
  // touch; texts that name controls follow it (DeviceText in ui.h).
  enum class Input { Keyboard, Pad, Touch };
  static Input inputInUse();
  static void setInputInUse(Input in);
  // "keyboard", "pad", "touch".
  static const char* inputName(Input in);

  // --- Overrides --------------------------------------------------------------------------
  static void overrideMemory(int mb);
  static void overrideInternet(bool reachable);
  static void overrideScreen(int width, int height, float dpi);
  static void clearOverrides();

  // --- App --------------------------------------------------------------------------------
  // From the build ("1.3").
  static std::string appVersion();
  // A setting: the setter wins, then $TUKTUK_PACKAGE_ID (when not empty), then
  // "com.tuktuktown.game".
  static std::string packageIdentifier();
  // An empty identifier drops the setting (back to the environment or the default).
  static void setPackageIdentifier(std::string id);

  // Asks the main loop to end; it reads quitRequested() after each frame.
  static void quit();
  static bool quitRequested();
  static void clearQuitRequest();

  // --- Links ------------------------------------------------------------------------------
  // Hands an allowed link to the opener (or records it when headless). Refused links (other
  // schemes, a scheme not spelled in lower case, leading blanks, NUL bytes) are logged as a
  // warning and return false; so does a missing opener.
  static bool openUrl(const std::string& url);
  // "http", "https" or "market" followed by "://" and something, exactly.
  static bool urlAllowed(const std::string& url);
  static void setHeadless(bool headless);
  static bool headless();
  // Links accepted while headless, in order.
  static const std::vector<std::string>& recordedUrls();
  static void clearRecordedUrls();
  // Waits for every opener process started so far to finish (tests; the app never blocks on
  // them — finished ones are collected on the next openUrl).
  static void waitForOpeners();

  // Back to the start-up state: no overrides, no setting, no recorded links, no quit request,
  // not headless, native screen back to the default.
  static void reset();
};

}  // namespace engine
