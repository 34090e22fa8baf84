// Triggers and contacts: after Bullet's step, which pairs of trigger volumes and colliders began
// or stopped overlapping (sweeping moving bodies along their path), which colliders began or
// stopped touching, and the delivery of OnTriggerEnter/Exit and OnCollisionEnter/Exit.
#include "platform/engine/physics/internal.h"

#include <algorithm>

namespace engine {

using namespace detail;

// Tests each candidate pair once per step and compares the result with triggerPairs, which holds
// the pairs that were inside when the last step ended. Events are only queued here; deliver()
// sends them.
void PhysicsWorld::detectTriggers() {
  Impl& m = *impl_;
  std::vector<std::uint64_t>& tested = m.tested;
  tested.clear();

  // Both shapes are posed at the same fraction t of the step, 0 being where it began and 1 where
  // it ended, so two moving colliders are compared at the same moment.
  auto overlapAt = [&](ColliderRec& a, ColliderRec& b, float t) {
    btTransform ta, tb;
    ta.setOrigin(a.prev.getOrigin().lerp(a.cur.getOrigin(), t));
    ta.setRotation(a.prev.getRotation().slerp(a.cur.getRotation(), t));
    tb.setOrigin(b.prev.getOrigin().lerp(b.cur.getOrigin(), t));
    tb.setRotation(b.prev.getRotation().slerp(b.cur.getRotation(), t));
    return overlaps(*a.shape, ta, *b.shape, tb, m.world);
  };

  AabbCollect& found = m.found;
  for (ColliderRec* rp : m.live) {
    ColliderRec& mover = *rp;
    // Only colliders that belong to a body start a search, so two colliders without a body never
    // form a pair.
    if (mover.place == Place::None || !mover.owner) continue;
    btVector3 mn0, mx0, mn1, mx1;
    mover.shape->getAabb(mover.prev, mn0, mx0);
    mover.shape->getAabb(mover.cur, mn1, mx1);
    // Grows the starting box to take in the final one, so the query covers the way between them.
    mn0.setMin(mn1);
    mx0.setMax(mx1);
    found.found.clear();
    // A part that is not a trigger only pairs with triggers: when no trigger's box in the
    // broadphase meets its sweep, the broadphase would find nothing for it (the same test the
    // broadphase makes on its leaves), so it is not asked. Many triggers: it is asked anyway.
    if (!mover.trigger && m.triggers.size() <= kTriggerPrecheck) {
      const btDbvtVolume sweep = btDbvtVolume::FromMM(mn0, mx0);
      bool near = false;
      for (const ColliderRec* t : m.triggers) {
        auto* proxy = static_cast<const btDbvtProxy*>(t->object->getBroadphaseHandle());
        if (proxy && proxy->leaf && Intersect(proxy->leaf->volume, sweep)) {
          near = true;
          break;
        }
      }
      if (!near) continue;
    }
    m.broadphase.aabbTest(mn0, mx0, found);

    auto consider = [&](ColliderRec& other) {
      if (&other == &mover || other.place == Place::None) return;
      if (other.owner == mover.owner) return;  // parts of one body
      if (!mover.trigger && !other.trigger) return;
      // Ordering by id gives the same key and the same a and b whichever of the two is the mover.
      ColliderRec* a = mover.id < other.id ? &mover : &other;
      ColliderRec* b = a == &mover ? &other : &mover;
      std::uint64_t key = pairKey(a->id, b->id);
      auto at = std::lower_bound(tested.begin(), tested.end(), key);
      if (at != tested.end() && *at == key) return;
      // Inserting at the lower bound keeps the list sorted, which both this search and the final
      // pass over parted pairs depend on.
      tested.insert(at, key);

      float travel = std::max(a->prev.getOrigin().distance(a->cur.getOrigin()),
                              b->prev.getOrigin().distance(b->cur.getOrigin()));
      float extent = std::max(1e-3f, std::min(a->minExtent, b->minExtent));
      // One sample per half of the thinner extent, so a thin volume is not stepped over: a travel
      // of 3 with an extent of 0.5 gives 3 / 0.25 = 12. The count stays between 1 and
      // kMaxTriggerSamples.
      int samples = static_cast<int>(std::ceil(travel / (0.5f * extent)));
      samples = std::clamp(samples, 1, kMaxTriggerSamples);

      auto it = m.triggerPairs.find(key);
      bool wasInside = it != m.triggerPairs.end();
      bool any = false, last = false;
      if (wasInside) {
        // Already inside: only where the step ends matters.
        last = any = overlapAt(*a, *b, 1.0f);
      } else {
        // Sampling starts at 1 because fraction 0 is where the previous step ended. The first hit
        // settles that the pair entered; then only the end pose is still needed to know whether it
        // stayed.
        for (int s = 1; s <= samples; ++s) {
          last = overlapAt(*a, *b, static_cast<float>(s) / static_cast<float>(samples));
          any = any || last;
          if (any && s < samples) {
            last = overlapAt(*a, *b, 1.0f);
            break;
          }
        }
      }
      if (!wasInside && any) m.events.push_back({Impl::EventKind::TriggerEnter, a, b, {}});
      // A body that passes right through within one step gets both Enter and Exit, in that order,
      // and the pair is never stored.
      if (!last && (wasInside || any)) m.events.push_back({Impl::EventKind::TriggerExit, a, b, {}});
      if (last) {
        m.triggerPairs[key] = {a, b};
      } else if (wasInside) {
        m.triggerPairs.erase(key);
      }
    };

    for (btCollisionObject* o : found.found) {
      if (o->getUserIndex() == kTagBody) {
        auto* br = static_cast<BodyRec*>(o->getUserPointer());
        // The broadphase box belongs to the whole compound, so the hit does not tell which part
        // was met and each child is considered.
        for (ColliderRec* child : br->children) consider(*child);
      } else if (o->getUserIndex() == kTagCollider) {
        consider(*static_cast<ColliderRec*>(o->getUserPointer()));
      }
    }
  }

  // Pairs that were inside but whose boxes no longer meet have parted.
  for (auto it = m.triggerPairs.begin(); it != m.triggerPairs.end();) {
    // A pair also goes untested when one side lost its place or neither is a trigger any more; it
    // gets its Exit here too.
    if (!std::binary_search(tested.begin(), tested.end(), it->first)) {
      m.events.push_back({Impl::EventKind::TriggerExit, it->second.a, it->second.b, {}});
      it = m.triggerPairs.erase(it);
    } else {
      ++it;
    }
  }
}

// Gathers Bullet's contact points per pair of colliders, then compares them with contactPairs.
// Pairs still unseen at the end have parted.
void PhysicsWorld::detectCollisions() {
  Impl& m = *impl_;
  for (auto& kv : m.contactPairs) kv.second.seen = false;

  auto colliderOf = [](const btCollisionObject* o, int index) -> ColliderRec* {
    if (o->getUserIndex() == kTagCollider) return static_cast<ColliderRec*>(o->getUserPointer());
    if (o->getUserIndex() != kTagBody) return nullptr;
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    if (b->children.empty()) return nullptr;
    // For a compound the contact index names the child; an index outside the list, such as -1,
    // falls back to the first child.
    if (index < 0 || static_cast<std::size_t>(index) >= b->children.size()) return b->children[0];
    return b->children[static_cast<std::size_t>(index)];
  };

  std::vector<Impl::Touch>& touches = m.touches;
  touches.clear();

  int n = m.dispatcher.getNumManifolds();
  // One manifold covers two Bullet objects, so its points may belong to different pairs of
  // children. They are sorted into touches by collider pair, and several manifolds can add to one
  // entry.
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* pm = m.dispatcher.getManifoldByIndexInternal(i);
    int np = pm->getNumContacts();
    for (int k = 0; k < np; ++k) {
      const btManifoldPoint& p = pm->getContactPoint(k);
      ColliderRec* c0 = colliderOf(pm->getBody0(), p.m_index0);
      ColliderRec* c1 = colliderOf(pm->getBody1(), p.m_index1);
      if (!c0 || !c1 || c0 == c1 || c0->trigger || c1->trigger) continue;
      bool swap = c0->id > c1->id;
      ColliderRec* a = swap ? c1 : c0;
      ColliderRec* b = swap ? c0 : c1;
      std::uint64_t key = pairKey(a->id, b->id);
      auto at = std::lower_bound(touches.begin(), touches.end(), key,
                                 [](const Impl::Touch& x, std::uint64_t k) { return x.key < k; });
      if (at == touches.end() || at->key != key) at = touches.insert(at, Impl::Touch{key, a, b});
      // The reference holds only until the next insertion, so it is taken anew for each point.
      Impl::Touch& t = *at;
      // Bullet's normal on B points from B towards A (body1 to body0).
      btVector3 normal = swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
      // Touching, or close enough that the solver pushed them apart this step.
      if (p.getDistance() <= kTouchDistance || p.getAppliedImpulse() > 0) {
        // The first close point supplies the reported place and normal; later ones only raise the
        // count.
        if (t.close == 0) {
          t.point = p.getPositionWorldOnB();
          t.normal = normal;
        }
        ++t.close;
      }
      ++t.points;
    }
  }

  auto velocityOf = [](const ColliderRec* r) {
    // By now the solver has already changed the body's velocity, so the stored one is used to
    // report the speed of the impact. A collider with no body counts as at rest unless its object
    // is being moved.
    if (r->owner) return r->owner->preVelocity;
    return r->moving ? r->velocity : btVector3(0, 0, 0);
  };

  for (const Impl::Touch& t : touches) {
    const std::uint64_t key = t.key;
    auto it = m.contactPairs.find(key);
    bool was = it != m.contactPairs.end();
    // Starting takes a close point, while staying takes any point: a gap of 0.02 with no impulse
    // keeps a pair touching but does not begin one.
    bool now = t.close > 0 || (was && t.points > 0);
    if (!now) continue;
    if (was) {
      it->second.seen = true;
      continue;
    }
    m.contactPairs[key] = {t.a, t.b, true};
    Impl::Event e{Impl::EventKind::CollisionEnter, t.a, t.b, {}};
    // Velocity of a as seen from b; deliver() turns it round for b's side.
    btVector3 rel = velocityOf(t.a) - velocityOf(t.b);
    e.info.contactCount = t.close;
    e.info.relativeVelocity = fromBt(rel);
    e.info.relativeSpeed = rel.length();
    e.info.point = fromBt(t.point);
    e.info.normal = fromBt(t.normal);
    m.events.push_back(e);
  }
  for (auto it = m.contactPairs.begin(); it != m.contactPairs.end();) {
    if (!it->second.seen) {
      m.events.push_back({Impl::EventKind::CollisionExit, it->second.a, it->second.b, {}});
      it = m.contactPairs.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

// Sends to every live component of `obj` (disabled ones included) while the object is shown.
template <class F>
void notifyObject(GameObject& obj, F&& fn) {
  const auto& comps = obj.components();
  std::size_t n = comps.size();
  // The count is taken once, so components added by a handler are not told of this event, and the
  // second bound covers a handler that removes some. The component is fetched by index each time
  // because the vector may have been reallocated.
  for (std::size_t i = 0; i < n && i < obj.components().size(); ++i) {
    if (!obj.activeInHierarchy()) return;
    Component* c = obj.components()[i].get();
    if (c->destroyed() || !c->awoken()) continue;
    fn(*c);
  }
}

}  // namespace

// Sends each event twice, first to a's side and then to b's. Handlers may disable, move or remove
// anything, so the state is checked again before each side.
void PhysicsWorld::deliver() {
  Impl& m = *impl_;
  if (m.events.empty()) return;
  // A handler that removes a collider (a scene load) cancels its events in this list through
  // forgetPairs; records removed meanwhile wait in the graveyard.
  m.delivering = true;
  for (std::size_t i = 0; i < m.events.size(); ++i) {
    for (int side = 0; side < 2; ++side) {
      Impl::Event& e = m.events[i];
      // Also stops b's side when a's handler removed either collider.
      if (!e.a || !e.b || e.a->dead || e.b->dead) break;
      ColliderRec* self = side == 0 ? e.a : e.b;
      ColliderRec* other = side == 0 ? e.b : e.a;
      Collider& selfC = *self->c;
      Collider& otherC = *other->c;
      if (!selfC.isActiveAndEnabled() || !otherC.isActiveAndEnabled()) break;
      Impl::EventKind kind = e.kind;
      // A copy, so that turning it round for b leaves the stored event as seen from a.
      Collision info = e.info;
      if (side == 1) {
        info.relativeVelocity = -info.relativeVelocity;
        info.normal = -info.normal;
      }
      info.collider = &selfC;
      info.other = &otherC;
      info.otherRigidbody = other->owner ? other->owner->rb : nullptr;
      info.otherObject = &otherC.gameObject();

      auto send = [&](Component& c) {
        switch (kind) {
          case Impl::EventKind::TriggerEnter:
            c.OnTriggerEnter(otherC);
            break;
          case Impl::EventKind::TriggerExit:
            c.OnTriggerExit(otherC);
            break;
          case Impl::EventKind::CollisionEnter:
            c.OnCollisionEnter(info);
            break;
          case Impl::EventKind::CollisionExit:
            c.OnCollisionExit(info);
            break;
        }
      };
      GameObject& own = selfC.gameObject();
      notifyObject(own, send);
      // The record can still be read after a handler removed its collider, because it waits in the
      // graveyard until the end.
      if (self->owner && self->owner->rb && !self->dead) {
        GameObject& bodyObj = self->owner->rb->gameObject();
        // A collider on the body's own object has been notified already, so the body is told
        // separately only when it is another object.
        if (&bodyObj != &own) notifyObject(bodyObj, send);
      }
    }
  }
  m.events.clear();
  m.delivering = false;
  // Freed last, when no queued event points at these records any more.
  m.graveyard.clear();
}

}  // namespace engine
