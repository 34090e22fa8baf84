// Live components grouped by their exact type, for lookups by type that cost the matches rather
// than the scene. Each asked-for type (a class, or a registered type name) remembers which exact
// types answer to it; a type seen for the first time is tested once against every question asked
// so far, with one of its components as the sample.
//
// Within a group components stay in registration order; each carries its registration number so
// answers spanning several groups come out in the same order a walk of the scene would give.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;

class ComponentIndex {
 public:
  struct Group {
    explicit Group(std::type_index t) : type(t) {}
    std::type_index type;
    std::vector<Component*> items;  // registration order
    std::size_t asked = 0;          // questions this group has been tested against
    bool pruneDue = false;
  };
  using Test = std::function<bool(const Component&)>;

  void add(Component& c);
  // A component marked destroyed: its group drops it at the next prune().
  void noteDestroyed(Component& c);
  // Drops destroyed components from the groups that had any.
  void prune();

  // Groups whose type passes `test` (asked once per `key`; later calls reuse the answer).
  const std::vector<Group*>& byClass(std::type_index key, bool (*test)(const Component&));
  const std::vector<Group*>& byTypeName(std::string_view name);

 private:
  struct Question {
    Test test;
    std::vector<Group*> groups;
  };
  Group& groupOf(const Component& c);
  Question& ask(Question& q);

  std::unordered_map<std::type_index, std::unique_ptr<Group>> groups_;
  std::vector<Group*> order_;  // groups in order of creation
  std::vector<Group*> pruneList_;
  std::vector<Question*> questions_;  // in the order first asked
  std::unordered_map<std::type_index, std::unique_ptr<Question>> byClass_;
  std::map<std::string, std::unique_ptr<Question>, std::less<>> byName_;
};

}  // namespace engine
