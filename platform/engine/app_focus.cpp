/*
 * Keeps focus listeners in a map keyed by rising tokens, which gives the calling order, and adds a
 * script command that triggers them.
 */
#include "platform/engine/app_focus.h"

#include <map>

#include "platform/engine/session.h"

namespace engine {

namespace {
std::map<int, AppFocus::Listener>& listeners() {
  static std::map<int, AppFocus::Listener> l;
  return l;
}
int nextToken = 1;

SessionExtension appCommands([](ScriptSession& s) {
  s.addCommand("app", [](ScriptSession& s, const ScriptLine& l) {
    if (l.words.size() != 2 || l.words[1] != "focus") s.bad("usage: app focus");
    AppFocus::gained();
  });
});
}  // namespace

int AppFocus::subscribe(Listener fn) {
  int t = nextToken++;
  listeners()[t] = std::move(fn);
  return t;
}

void AppFocus::unsubscribe(int token) {
  listeners().erase(token);
}

void AppFocus::gained() {
  // Iterating over a copy lets listeners subscribe or unsubscribe during the round; the lookup
  // skips those removed meanwhile.
  auto copy = listeners();
  for (auto& [t, fn] : copy)
    if (fn && listeners().count(t)) fn();
}

}  // namespace engine
