// The app gaining focus (the window becoming the active one again; headless, the session
// command `app focus`). Listeners run on the main thread, in the order they subscribed.
#pragma once

#include <functional>

namespace engine {

class AppFocus {
 public:
  using Listener = std::function<void()>;
  // Returns a token for unsubscribe().
  static int subscribe(Listener fn);
  static void unsubscribe(int token);
  // Tells every listener that the app has gained focus.
  static void gained();
};

}  // namespace engine
