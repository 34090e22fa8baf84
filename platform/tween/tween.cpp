/*
 * Runs value changes, timed calls and timelines out of a pool of reusable records. A handle names
 * its record by slot and generation, and find() yields nothing once that record has ended.
 * update() walks the top-level list, works out each record's elapsed time from the stored clocks,
 * and a sequence passes its items that time less their own start. Ending and freeing are separate
 * steps: finish() marks a record Dead, and it is unlinked and released later, when its own
 * callables can no longer be on the stack. For that reason busy_ is held wherever user code may
 * run, and state is checked again after each such call.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/base/log.h"

namespace tween {
namespace {

// Slack for clock rounding: a tween due at T + D finishes in an update at T + D even when
// the frame clock summed its deltas to a hair below.
constexpr double kEps = 1e-6;

// Passes finite values from 0 up; NaN, infinities and negatives become 0, so -2 gives 0 and a
// warning. The timing code relies on this: with a NaN duration the finish test in advanceTween()
// would never be true.
float sanitizeSeconds(float seconds, const char* what) {
  if (std::isfinite(seconds) && seconds >= 0) return seconds;
  engine::log::warning(std::string("tween: ") + what + " " + std::to_string(seconds) +
                       " is not a non-negative number of seconds; using 0");
  return 0;
}

// Keeps records alive while user code runs (see TweenManager::busy_).
struct BusyScope {
  // A count rather than a flag, so scopes nest: a kill() from a callback inside update() takes
  // busy_ from 1 to 2 and back to 1, and freeing stays held off.
  explicit BusyScope(int& b) : busy(b) { ++busy; }
  ~BusyScope() { --busy; }
  int& busy;
};

}  // namespace

// One pooled item of any kind. It goes from Free to Live in allocate(), to Dead in finish(), and
// back to Free in release().
struct TweenManager::Record {
  // Raised on each release, so handles from an earlier use of the slot stop matching.
  std::uint32_t generation = 1;
  State state = State::Free;
  Kind kind = Kind::Float;
  Place place = Place::None;
  Ease ease = kDefaultEase;
  bool counted = false;  // part of activeCount()
  bool started = false;
  bool ignoreTimeScale = false;
  bool hasLink = false;
  bool hasOwner = false;
  std::uint8_t components = 0;
  float delay = 0;
  float duration = 0;
  // Both clocks are stamped because ignoreTimeScale() may pick the other one after creation.
  double createdGame = 0;
  double createdReal = 0;
  double slot = 0;    // start inside the parent sequence
  double length = 0;  // a sequence's total time, known once it starts
  // Grows with every allocation, even when a slot is reused, so it gives creation order where the
  // slot number cannot.
  std::uint64_t serial = 0;
  std::uint64_t owner = 0;
  float from[4] = {};
  float to[4] = {};
  // Sequence items and free records are chained through next alone; only the top-level list keeps
  // prev up to date.
  std::uint32_t prev = kNone, next = kNone;  // top-level list, a sequence's items or free list
  std::uint32_t parent = kNone;
  std::uint32_t firstChild = kNone, lastChild = kNone;
  Getter get;
  Setter set;
  Function<void()> done;
  std::weak_ptr<void> alive;
};

// Defined here, where Record is complete: destroying the unique_ptr<Record[]> blocks needs the
// full type.
TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;

// High bits pick the block, the low eight the entry: slot 300 is block 1, entry 44. There is no
// range check, so kNone must never get here.
TweenManager::Record& TweenManager::rec(std::uint32_t i) {
  return blocks_[i >> kBlockBits][i & (kBlockSize - 1)];
}

void TweenManager::setTime(double gameTime, double realTime) {
  game_ = gameTime;
  real_ = realTime;
}

void TweenManager::warnNullCallable() {
  engine::log::warning("tween: empty getter or setter; no tween made");
}

// ---- records ----

TweenManager::Record* TweenManager::find(std::uint32_t slot, std::uint32_t gen) {
  // The range is checked before rec() indexes a block. A Dead record is not found either, so
  // handles go inert as soon as finish() runs, before the slot is freed.
  if (slot >= capacity_) return nullptr;
  Record& r = rec(slot);
  return r.generation == gen && r.state == State::Live ? &r : nullptr;
}

// Hands out a Live record with its settings reset. The callables and the weak link need no reset,
// since release() has already emptied them; from and to may still hold old numbers.
std::uint32_t TweenManager::allocate(Kind kind, bool topLevel, bool counted) {
  if (freeHead_ == kNone) {
    blocks_.push_back(std::make_unique<Record[]>(kBlockSize));
    // Chain the new block so that slots are handed out in address order.
    for (std::uint32_t k = kBlockSize; k-- > 0;) {
      // Counting down pushes the highest slot first, which leaves the lowest at the head of the
      // free list.
      std::uint32_t i = capacity_ + k;
      rec(i).next = freeHead_;
      freeHead_ = i;
    }
    // Raised only after the loop, which uses the old value as the first slot of the new block.
    capacity_ += kBlockSize;
  }
  std::uint32_t i = freeHead_;
  Record& r = rec(i);
  freeHead_ = r.next;
  r.state = State::Live;
  r.kind = kind;
  r.place = Place::None;
  r.ease = kDefaultEase;
  r.counted = counted;
  r.started = false;
  r.ignoreTimeScale = false;
  r.hasLink = false;
  r.hasOwner = false;
  r.components = 0;
  r.delay = 0;
  r.duration = 0;
  r.createdGame = game_;
  r.createdReal = real_;
  r.slot = 0;
  r.length = 0;
  r.serial = nextSerial_++;
  r.owner = 0;
  r.prev = r.next = r.parent = kNone;
  r.firstChild = r.lastChild = kNone;
  if (counted) ++live_;
  if (topLevel) pushTop(i);
  return i;
}

// Appending at the tail keeps the list in serial order, which lets update() stop at the first
// record that is too new.
void TweenManager::pushTop(std::uint32_t i) {
  Record& r = rec(i);
  r.prev = tail_;
  r.next = kNone;
  if (tail_ != kNone) {
    rec(tail_).next = i;
  } else {
    head_ = i;
  }
  tail_ = i;
}

// For top-level records only: called on a sequence's item it would overwrite head_ or tail_. It
// clears next, so a walk must read that first.
void TweenManager::unlinkTop(std::uint32_t i) {
  Record& r = rec(i);
  if (r.prev != kNone) {
    rec(r.prev).next = r.next;
  } else {
    head_ = r.next;
  }
  if (r.next != kNone) {
    rec(r.next).prev = r.prev;
  } else {
    tail_ = r.prev;
  }
  r.prev = r.next = kNone;
}

// Frees a record and its items; a top-level one must be unlinked beforehand. Callers hold busy_,
// because destroying captured state can run user code.
void TweenManager::release(std::uint32_t i) {
  Record& r = rec(i);
  for (std::uint32_t c = r.firstChild; c != kNone;) {
    // Read before the release, which reuses next for the free list.
    std::uint32_t n = rec(c).next;
    release(c);
    c = n;
  }
  if (r.state == State::Live) finish(r);
  // Drop captured state now, not when the slot is next reused.
  r.get.reset();
  r.set.reset();
  r.done.reset();
  r.alive.reset();
  // The slot joins the free list only after its callables are gone, so a destructor that makes new
  // tweens cannot be handed this one.
  r.state = State::Free;
  ++r.generation;
  r.next = freeHead_;
  freeHead_ = i;
}

// Call this only on a Live record, or live_ drops twice for one tween.
void TweenManager::finish(Record& r) {
  r.state = State::Dead;
  if (r.counted) --live_;
}

// Marks a record and its items Dead without running user code or touching the links, so callers
// can go on walking a list across it.
void TweenManager::endQuietly(std::uint32_t i) {
  Record& r = rec(i);
  if (r.state != State::Live) return;
  finish(r);
  for (std::uint32_t c = r.firstChild; c != kNone; c = rec(c).next) endQuietly(c);
}

// Frees a top-level record that has ended, unless user code is running somewhere up the
// stack (it may be one of this record's own callables); update() sweeps those later.
void TweenManager::sweepIfIdle(std::uint32_t i) {
  Record& r = rec(i);
  if (busy_ == 0 && r.state == State::Dead && r.parent == kNone) {
    BusyScope busy(busy_);  // destructors of captured state may kill tweens too
    unlinkTop(i);
    release(i);
  }
}

// The callable being replaced may own state whose destructor ends tweens; holding busy_ keeps
// this record from being freed under the assignment.
void TweenManager::replaceCallback(Record& r, Function<void()> fn) {
  BusyScope busy(busy_);
  r.done = std::move(fn);
}

// The hasLink test matters: an empty weak_ptr also reports expired, so an unlinked tween would
// otherwise end at its first visit.
bool TweenManager::linkExpired(const Record& r) const {
  return r.hasLink && r.alive.expired();
}

// During an update, sequences made before it are closed to additions whether or not their turn has
// come. With updateLimit_ at 10, serial 9 is locked, while serial 10, made by a callback, is still
// open.
bool TweenManager::sequenceLocked(const Record& r) const {
  return r.started || (inUpdate_ && r.serial < updateLimit_);
}

// Writes the end state and runs the callbacks, as if the time had run out now.
void TweenManager::complete(std::uint32_t i) {
  Record& r = rec(i);
  if (r.state != State::Live) return;
  if (linkExpired(r)) {
    endQuietly(i);
    return;
  }
  switch (r.kind) {
    case Kind::Sequence:
      // Marking it started locks the item chain, so a callback run by the loop below cannot add to
      // it.
      if (!r.started) {
        layout(r);
        r.started = true;
      }
      for (std::uint32_t c = r.firstChild; c != kNone; c = rec(c).next) {
        complete(c);
        // An item's callback may kill the sequence, which has then marked the remaining items Dead
        // too.
        if (r.state != State::Live) return;
      }
      break;
    case Kind::Call:
    case Kind::Interval:
      break;
    default:
      // The getter is skipped even if the tween never began, since only the end value is needed.
      r.started = true;
      r.set(r.to);
      if (r.state != State::Live) return;
      break;
  }
  // Finished before the callback runs, so inside it the handle is already inactive: a kill() there
  // does nothing, and onComplete() cannot replace the callable while it executes.
  finish(r);
  if (r.done) r.done();
}

void TweenManager::killRecord(std::uint32_t i, bool completeIt) {
  {
    BusyScope busy(busy_);
    if (completeIt) {
      complete(i);
    } else {
      endQuietly(i);
    }
  }
  // Outside the scope above, because the sweep frees nothing unless busy_ is back to 0.
  sweepIfIdle(i);
}

// ---- creation ----

Tween TweenManager::addValue(Kind kind, Getter get, Setter set, const float* end, int components,
                             float duration) {
  // Checked before allocate(), so a refused tween takes no record and the caller gets an empty
  // handle.
  for (int k = 0; k < components; ++k) {
    if (!std::isfinite(end[k])) {
      engine::log::warning("tween: end value is not a finite number; no tween made");
      return {};
    }
  }
  std::uint32_t i = allocate(kind, true, true);
  Record& r = rec(i);
  r.components = static_cast<std::uint8_t>(components);
  r.duration = sanitizeSeconds(duration, "duration");
  // Copies four floats whatever the kind, so `end` must point at four; to() pads the unused ones
  // with 0.
  std::copy(end, end + 4, r.to);
  r.get = std::move(get);
  r.set = std::move(set);
  return Tween(this, i, r.generation);
}

// The wait is stored as the duration and the call as the completion callback, so advanceTween()
// needs no separate path for it. An empty `fn` just lets the time run out.
Tween TweenManager::delayedCall(float seconds, Function<void()> fn, bool ignoreTimeScale) {
  std::uint32_t i = allocate(Kind::Call, true, true);
  Record& r = rec(i);
  r.duration = sanitizeSeconds(seconds, "delayed call after");
  r.ignoreTimeScale = ignoreTimeScale;
  r.done = std::move(fn);
  return Tween(this, i, r.generation);
}

// A sequence left without items has length 0 and completes at its first visit in update().
Sequence TweenManager::sequence() {
  std::uint32_t i = allocate(Kind::Sequence, true, true);
  return Sequence(this, i, rec(i).generation);
}

void TweenManager::addToSequence(std::uint32_t seq, std::uint32_t gen, Tween t, Place place) {
  Record* s = find(seq, gen);
  if (!s) return;
  // An empty handle is dropped silently; only one from another manager earns a warning.
  if (t.manager_ != this) {
    if (t.manager_) engine::log::warning("tween: tween belongs to another manager; not added");
    return;
  }
  Record* c = find(t.slot_, t.gen_);
  if (!c) return;  // already ended: nothing to add
  const char* refusal = nullptr;
  if (sequenceLocked(*s)) {
    refusal = "the sequence is already running";
  } else if (c->kind == Kind::Sequence) {
    refusal = "sequences do not nest";
  } else if (c->parent != kNone) {
    refusal = "the tween is already in a sequence";
  } else if (c->started) {
    refusal = "the tween is already running";
  }
  if (refusal) {
    engine::log::warning(std::string("tween: not added to the sequence: ") + refusal);
    return;
  }
  // Leaves the top-level list because next now has to chain the sequence's items, and so that only
  // the sequence drives it. It still counts in activeCount().
  unlinkTop(t.slot_);
  c->parent = seq;
  c->place = place;
  c->next = kNone;
  if (s->lastChild != kNone) {
    rec(s->lastChild).next = t.slot_;
  } else {
    s->firstChild = t.slot_;
  }
  s->lastChild = t.slot_;
}

// Makes an interval or callback that exists only inside the sequence: off the top-level list and
// not in activeCount(). `seconds` is stored as given, so callers must sanitize it. Returns kNone
// when refused.
std::uint32_t TweenManager::addSequenceItem(std::uint32_t seq, std::uint32_t gen, Kind kind,
                                            float seconds) {
  Record* s = find(seq, gen);
  if (!s) return kNone;
  if (sequenceLocked(*s)) {
    engine::log::warning("tween: not added to the sequence: the sequence is already running");
    return kNone;
  }
  std::uint32_t i = allocate(kind, false, false);
  Record& r = rec(i);
  r.duration = seconds;
  // allocate() may have added a block, but records never move, so `s` is still good.
  r.parent = seq;
  r.place = Place::Append;
  if (s->lastChild != kNone) {
    rec(s->lastChild).next = i;
  } else {
    s->firstChild = i;
  }
  s->lastChild = i;
  return i;
}

// Slots are worked out when the sequence starts, so delays and durations set on its tweens
// after they were added still count.
void TweenManager::layout(Record& seq) {
  // An appended item starts after the longest one so far, not merely the last. Take A of 2 s, B
  // joined with delay 1 and duration 3, then C appended: A and B start at 0, length becomes max(2,
  // 4) = 4, and C starts at 4. An item killed beforehand still takes up its time, as state is not
  // looked at here.
  double length = 0, lastStart = 0;
  for (std::uint32_t c = seq.firstChild; c != kNone; c = rec(c).next) {
    Record& r = rec(c);
    double start = r.place == Place::Join ? lastStart : length;
    r.slot = start;
    length = std::max(length, start + static_cast<double>(r.delay) + r.duration);
    lastStart = start;
  }
  seq.length = length;
}

// ---- per frame ----

void TweenManager::update() {
  BusyScope busy(busy_);
  inUpdate_ = true;
  updateLimit_ = nextSerial_;
  for (std::uint32_t i = head_; i != kNone;) {
    if (rec(i).serial >= updateLimit_) break;  // made during this update: next time
    advanceTop(i);
    // Read after advancing: callbacks may have unlinked the record that followed.
    std::uint32_t next = rec(i).next;
    // Its own callables have returned by now, so it can be freed although busy_ is held. Records
    // further on that a callback killed stay linked until the walk reaches them here.
    if (rec(i).state == State::Dead) {
      unlinkTop(i);
      release(i);
    }
    i = next;
  }
  inUpdate_ = false;
}

void TweenManager::advanceTop(std::uint32_t i) {
  Record& r = rec(i);
  if (r.state != State::Live) return;
  // Taken from absolute clocks instead of summing deltas, so no error builds up over frames. Items
  // of a sequence do not pass through here, so their own ignoreTimeScale has no effect.
  double elapsed = r.ignoreTimeScale ? real_ - r.createdReal : game_ - r.createdGame;
  if (r.kind == Kind::Sequence) {
    advanceSequence(i, elapsed);
  } else {
    advanceTween(i, elapsed);
  }
}

void TweenManager::advanceTween(std::uint32_t i, double elapsed) {
  Record& r = rec(i);
  if (r.state != State::Live) return;
  if (linkExpired(r)) {
    endQuietly(i);
    return;
  }
  // With delay 1 and duration 2, an elapsed 0.5 gives -0.5 and nothing happens, 2 gives 1 and the
  // halfway point, and 3 gives 2 and the end.
  double local = elapsed - r.delay;
  if (local < -kEps) return;
  bool isValue = r.kind != Kind::Call && r.kind != Kind::Interval;
  if (!r.started) {
    // Set before the getter runs, so a getter that calls delay() or append() on this tween is
    // refused.
    r.started = true;
    if (isValue) {
      r.get(r.from);
      if (r.state != State::Live) return;
    }
  }
  // Tested before the division below, so a duration of 0 always ends here and never divides. A
  // long frame can start and finish a tween in one visit.
  if (local >= r.duration - kEps) {
    if (isValue) {
      r.set(r.to);
      if (r.state != State::Live) return;
    }
    finish(r);
    if (r.done) r.done();
    return;
  }
  if (isValue) apply(r, evaluate(r.ease, static_cast<float>(local / r.duration)));
}

void TweenManager::advanceSequence(std::uint32_t i, double elapsed) {
  Record& s = rec(i);
  if (linkExpired(s)) {
    endQuietly(i);
    return;
  }
  if (elapsed < -kEps) return;
  if (!s.started) {
    layout(s);
    s.started = true;
  }
  // Items cannot be added once started, so this chain is fixed while we walk it.
  for (std::uint32_t c = s.firstChild; c != kNone; c = rec(c).next) {
    // Items not yet due or already ended return at once from advanceTween(), so all can be
    // visited. If a long frame spans several items, they run in the order added.
    advanceTween(c, elapsed - rec(c).slot);
    if (s.state != State::Live) return;
  }
  if (elapsed >= s.length - kEps) {
    // Rounding can leave an item a hair short of its end; finish it before the sequence.
    for (std::uint32_t c = s.firstChild; c != kNone; c = rec(c).next) {
      complete(c);
      if (s.state != State::Live) return;
    }
    finish(s);
    if (s.done) s.done();
  }
}

// Blends all four floats whatever the kind; the setters made in to() read only those they use.
// From 10 to 20 at 0.25 gives 12.5.
void TweenManager::apply(Record& r, float e) {
  float v[4];
  if (r.kind == Kind::Quat) {
    engine::Quat q = engine::slerp(engine::Quat{r.from[0], r.from[1], r.from[2], r.from[3]},
                                   engine::Quat{r.to[0], r.to[1], r.to[2], r.to[3]}, e);
    v[0] = q.x, v[1] = q.y, v[2] = q.z, v[3] = q.w;
  } else {
    for (int k = 0; k < 4; ++k) v[k] = r.from[k] + (r.to[k] - r.from[k]) * e;
  }
  // Comes last because the setter may kill this tween.
  r.set(v);
}

// ---- ending ----

int TweenManager::killOwner(std::uint64_t owner) {
  // A matching sequence counts once, however many tweens it holds; otherwise its items are checked
  // singly. An unlinked sequence with two matching tweens gives 2 and itself plays on, their time
  // left as a gap.
  int ended = 0;
  for (std::uint32_t i = head_; i != kNone; i = rec(i).next) {
    Record& r = rec(i);
    if (r.state != State::Live) continue;
    if (r.hasOwner && r.owner == owner) {
      endQuietly(i);
      ++ended;
      continue;
    }
    for (std::uint32_t c = r.firstChild; c != kNone; c = rec(c).next) {
      Record& ch = rec(c);
      if (ch.state == State::Live && ch.hasOwner && ch.owner == owner) {
        endQuietly(c);
        ++ended;
      }
    }
  }
  sweepDeadIfIdle();
  return ended;
}

void TweenManager::killAll() {
  for (std::uint32_t i = head_; i != kNone; i = rec(i).next) endQuietly(i);
  sweepDeadIfIdle();
}

void TweenManager::sweepDeadIfIdle() {
  // When user code is running, the Dead records are left for update() or a later sweep.
  if (busy_ > 0) return;
  BusyScope busy(busy_);
  for (std::uint32_t i = head_; i != kNone;) {
    std::uint32_t next = rec(i).next;
    if (rec(i).state == State::Dead) {
      unlinkTop(i);
      release(i);
    }
    i = next;
  }
}

// ---- handles ----

Tween Tween::ease(Ease e) const {
  if (manager_) {
    // Allowed while running: the next step uses the new curve at the same fraction, so the value
    // may jump.
    if (auto* r = manager_->find(slot_, gen_)) r->ease = e;
  }
  return *this;
}

Tween Tween::delay(float seconds) const {
  if (!manager_) return *this;
  auto* r = manager_->find(slot_, gen_);
  if (!r) return *this;
  // Inside a sequence the delay is part of what layout() adds up once at the start, so a later
  // change would no longer fit the other items' slots.
  bool locked = r->started || (r->parent != TweenManager::kNone &&
                               manager_->sequenceLocked(manager_->rec(r->parent)));
  if (locked) {
    engine::log::warning("tween: delay set after the tween started; ignored");
  } else {
    r->delay = sanitizeSeconds(seconds, "delay");
  }
  return *this;
}

Tween Tween::ignoreTimeScale(bool on) const {
  if (!manager_) return *this;
  auto* r = manager_->find(slot_, gen_);
  if (!r) return *this;
  if (r->started) {
    engine::log::warning("tween: time scale choice made after the tween started; ignored");
  } else {
    r->ignoreTimeScale = on;
  }
  return *this;
}

Tween Tween::onComplete(Function<void()> fn) const {
  if (manager_) {
    if (auto* r = manager_->find(slot_, gen_)) manager_->replaceCallback(*r, std::move(fn));
  }
  return *this;
}

Tween Tween::link(std::weak_ptr<void> alive, std::uint64_t owner) const {
  if (!manager_) return *this;
  auto* r = manager_->find(slot_, gen_);
  if (!r) return *this;
  if (alive.expired()) {
    engine::log::warning("tween: linked to an object that is already gone; it will end quietly");
  }
  // Stored even if already expired; the tween then ends the next time it is advanced or completed.
  r->alive = std::move(alive);
  r->hasLink = true;
  r->owner = owner;
  r->hasOwner = true;
  return *this;
}

void Tween::kill(bool complete) const {
  // killRecord() takes only a slot, so find() must first confirm the generation, or an old handle
  // would end whichever tween now uses it.
  if (manager_ && manager_->find(slot_, gen_)) manager_->killRecord(slot_, complete);
}

bool Tween::isActive() const {
  return manager_ && manager_->find(slot_, gen_);
}

Sequence Sequence::append(Tween t) const {
  if (manager_) manager_->addToSequence(slot_, gen_, t, TweenManager::Place::Append);
  return *this;
}

Sequence Sequence::join(Tween t) const {
  if (manager_) manager_->addToSequence(slot_, gen_, t, TweenManager::Place::Join);
  return *this;
}

Sequence Sequence::appendInterval(float seconds) const {
  if (manager_) {
    manager_->addSequenceItem(slot_, gen_, TweenManager::Kind::Interval,
                              sanitizeSeconds(seconds, "interval"));
  }
  return *this;
}

Sequence Sequence::appendCallback(Function<void()> fn) const {
  if (!manager_) return *this;
  // Takes no time, so an item appended next gets the same start but is still visited after it.
  std::uint32_t i = manager_->addSequenceItem(slot_, gen_, TweenManager::Kind::Call, 0);
  if (i != TweenManager::kNone) manager_->replaceCallback(manager_->rec(i), std::move(fn));
  return *this;
}

Sequence Sequence::onComplete(Function<void()> fn) const {
  // Tweens and sequences share one record type, so a temporary Tween with the same slot and
  // generation reaches the same code.
  Tween(manager_, slot_, gen_).onComplete(std::move(fn));
  return *this;
}

Sequence Sequence::link(std::weak_ptr<void> alive, std::uint64_t owner) const {
  Tween(manager_, slot_, gen_).link(std::move(alive), owner);
  return *this;
}

Sequence Sequence::ignoreTimeScale(bool on) const {
  Tween(manager_, slot_, gen_).ignoreTimeScale(on);
  return *this;
}

void Sequence::kill(bool complete) const {
  Tween(manager_, slot_, gen_).kill(complete);
}

bool Sequence::isActive() const {
  return Tween(manager_, slot_, gen_).isActive();
}

}  // namespace tween
