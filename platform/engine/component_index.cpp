/*
 * Sorts components into groups by exact runtime type and answers lookups with lists of groups. A
 * lookup seen for the first time becomes a question, tested on one sample from the non-empty
 * groups; a repeat returns the stored list. Groups hold plain pointers and prune() reads the
 * destroyed flag through them, so it must run before those components are freed.
 */
#include "platform/engine/component_index.h"

#include <algorithm>
#include <typeinfo>

#include "platform/engine/component.h"

namespace engine {

ComponentIndex::Group& ComponentIndex::groupOf(const Component& c) {
  std::type_index t(typeid(c));
  auto it = groups_.find(t);
  if (it != groups_.end()) return *it->second;
  auto g = std::make_unique<Group>(t);
  Group* raw = g.get();
  groups_.emplace(t, std::move(g));
  order_.push_back(raw);
  return *raw;
}

void ComponentIndex::add(Component& c) {
  Group& g = groupOf(c);
  g.items.push_back(&c);
  // A group that was empty when later questions were asked answers them now.
  for (; g.asked < questions_.size(); ++g.asked) {
    // With three questions asked and g.asked at 1, this tests questions 1 and 2 and leaves asked
    // at 3.
    Question& q = *questions_[g.asked];
    if (q.test(c)) q.groups.push_back(&g);
  }
}

void ComponentIndex::noteDestroyed(Component& c) {
  Group& g = groupOf(c);
  // Keeps a group on the prune list once, however many of its components go before the next
  // prune().
  if (g.pruneDue) return;
  g.pruneDue = true;
  pruneList_.push_back(&g);
}

void ComponentIndex::prune() {
  for (Group* g : pruneList_) {
    std::erase_if(g->items, [](const Component* c) { return c->destroyed(); });
    g->pruneDue = false;
  }
  pruneList_.clear();
}

ComponentIndex::Question& ComponentIndex::ask(Question& q) {
  questions_.push_back(&q);
  for (Group* g : order_) {
    // Empty groups catch up when their next component arrives.
    if (g->items.empty() || g->asked + 1 != questions_.size()) continue;
    if (q.test(*g->items.front())) q.groups.push_back(g);
    g->asked = questions_.size();
  }
  return q;
}

const std::vector<ComponentIndex::Group*>& ComponentIndex::byClass(
    std::type_index key, bool (*test)(const Component&)) {
  auto it = byClass_.find(key);
  if (it != byClass_.end()) return it->second->groups;
  auto q = std::make_unique<Question>();
  q->test = test;
  // The question sits on the heap, so the list handed out outlives a rehash of the map; add() may
  // still grow it.
  Question& raw = *q;
  byClass_.emplace(key, std::move(q));
  return ask(raw).groups;
}

const std::vector<ComponentIndex::Group*>& ComponentIndex::byTypeName(std::string_view name) {
  auto it = byName_.find(name);
  if (it != byName_.end()) return it->second->groups;
  auto q = std::make_unique<Question>();
  q->test = [n = std::string(name)](const Component& c) { return c.isType(n); };
  Question& raw = *q;
  byName_.emplace(std::string(name), std::move(q));
  return ask(raw).groups;
}

}  // namespace engine
