/*
 * Follows the static list of shown markers while their objects are hidden, disabled, destroyed and
 * brought back, then checks lookup by ground distance, heading and the registered scene fields.
 * The list is reached without an engine, so markers have to remove themselves when their scene
 * goes.
 */
#include "platform/minimap/minimap_marker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/registry.h"
#include "tests/support/engine_fixture.h"

namespace minimap {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MinimapTest : public testing_support::EngineTest {
 protected:
  // A null parent makes a root object. The position is set before the marker is added.
  MinimapMarker* marker(const std::string& name, engine::Vec3 pos,
                        engine::GameObject* parent = nullptr) {
    engine::GameObject* o = parent ? parent->createChild(name) : engine_->createObject(name);
    o->transform().setPosition(pos);
    return o->addComponent<MinimapMarker>();
  }
};

TEST_F(MinimapTest, MarkersAreShownAndHiddenWithTheirObjects) {
  EXPECT_THAT(MinimapMarker::shown(), IsEmpty());
  engine::GameObject* rides = engine_->createObject("Rides");
  MinimapMarker* a = marker("EndA", {10, 0, 0}, rides);
  MinimapMarker* b = marker("EndB", {0, 0, 50}, rides);
  MinimapMarker* c = marker("Garage", {-5, 0, 5});
  EXPECT_THAT(MinimapMarker::shown(), ElementsAre(a, b, c));

  a->gameObject().setActive(false);
  EXPECT_THAT(MinimapMarker::shown(), ElementsAre(b, c));
  rides->setActive(false);  // a parent hides them all
  EXPECT_THAT(MinimapMarker::shown(), ElementsAre(c));
  // Only b returns here, because a is still inactive in its own right. It is appended behind c,
  // and a follows once its own object is active again.
  rides->setActive(true);
  a->gameObject().setActive(true);
  EXPECT_THAT(MinimapMarker::shown(), ElementsAre(c, b, a));  // in the order they came back

  c->setEnabled(false);
  EXPECT_THAT(MinimapMarker::shown(), ElementsAre(b, a));
  engine_->destroy(&b->gameObject());
  // The marker leaves the list on destroy itself, and the frame run afterwards must not change
  // that.
  EXPECT_THAT(MinimapMarker::shown(), ElementsAre(a));
  runFrames(1);
  EXPECT_THAT(MinimapMarker::shown(), ElementsAre(a));

  // Marker a is 10 away on the ground, inside 12 but outside 9. Counting the height of 30 would
  // make it about 31.6.
  EXPECT_THAT(MinimapMarker::near({0, 30, 0}, 12), ElementsAre(a));  // height does not count
  EXPECT_THAT(MinimapMarker::near({0, 0, 0}, 9), IsEmpty());
}

TEST_F(MinimapTest, HeadingAndSceneFields) {
  MinimapMarker* m = marker("Arrow", {0, 0, 0});
  m->transform().setEulerAngles({0, 90, 0});
  EXPECT_NEAR(m->heading(), 90, 1e-3f);
  // Headings are given as a positive turn, so -45 becomes 360 - 45 = 315.
  m->transform().setEulerAngles({0, -45, 0});
  EXPECT_NEAR(m->heading(), 315, 1e-3f);

  const engine::TypeInfo* t = engine::Registry::global().find("MinimapMarker");
  ASSERT_NE(t, nullptr);
  for (const char* f : {"color", "icon", "size", "rotateWithObject"})
    EXPECT_NE(t->field(f), nullptr) << f;
}

TEST_F(MinimapTest, TheListEmptiesWithTheScene) {
  marker("A", {});
  marker("B", {});
  // The list outlives the engine, so an entry left behind would point at a destroyed marker.
  engine_.reset();
  EXPECT_THAT(MinimapMarker::shown(), IsEmpty());
}

}  // namespace
}  // namespace minimap
