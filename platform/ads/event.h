// A notification with any number of subscribers, called in the order they subscribed.
#pragma once

#include <functional>
#include <vector>

namespace adsim {

template <class... Args>
class Event {
 public:
  void subscribe(std::function<void(Args...)> fn) { fns_.push_back(std::move(fn)); }
  void operator+=(std::function<void(Args...)> fn) { subscribe(std::move(fn)); }
  void clear() { fns_.clear(); }
  bool empty() const { return fns_.empty(); }
  void emit(Args... args) const {
    auto copy = fns_;  // a subscriber may subscribe more
    for (auto& f : copy)
      if (f) f(args...);
  }

 private:
  std::vector<std::function<void(Args...)>> fns_;
};

}  // namespace adsim
