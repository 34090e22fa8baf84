// glTF models: loading (and refusing broken files), the shipped models, and posing skinned
// figures from their clips, animators and rig layers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "platform/engine/animation.h"
#include "platform/engine/assets.h"
#include "platform/engine/model.h"
#include "platform/engine/model_pose.h"
#include "platform/engine/render.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/hostile_assets.h"

namespace {

using engine::Model;
using engine::Vec3;

const std::string kModels = std::string(TT_TEST_CONTENT_DIR) + "/models/";

std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Model load(const std::string& name) {
  Model m;
  std::string error;
  EXPECT_TRUE(engine::loadModelFile(kModels + name + ".glb", &m, &error)) << error;
  return m;
}

// World position of a joint under a pose.
Vec3 jointAt(const Model& m, const engine::Pose& pose, const std::string& joint) {
  int n = m.node(joint);
  EXPECT_GE(n, 0) << joint;
  if (n < 0) return {};
  return engine::nodeTransforms(m, pose)[static_cast<std::size_t>(n)].translation();
}

engine::Pose clipPose(const Model& m, const std::string& clip, float t = 0) {
  engine::Pose p = engine::restPose(m);
  const engine::ModelClip* c = m.clip(clip);
  EXPECT_NE(c, nullptr) << clip;
  if (c) engine::sampleClip(m, *c, t, true, p);
  return p;
}

// --- Broken files ------------------------------------------------------------------------

struct BrokenCase {
  std::string name;
  std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)> damage;
  std::string says;
};
void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.name;
}


class BrokenModelTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenModelTest, IsRefusedWithAReason) {
  std::vector<std::uint8_t> bytes = GetParam().damage(readBytes(kModels + "steering_wheel.glb"));
  Model m;
  std::string error;
  EXPECT_FALSE(engine::parseModel(bytes.data(), bytes.size(), &m, &error));
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

std::vector<std::uint8_t> text(const char* s) {
  return {s, s + std::strlen(s)};
}

// The JSON chunk of a .glb with the first `from` replaced by `to`; the chunk keeps its length
// (blanks after the JSON take up the difference, or `to` may be no longer than `from`).
std::vector<std::uint8_t> editJson(std::vector<std::uint8_t> b, const std::string& from,
                                   const std::string& to) {
  std::uint32_t len;
  std::memcpy(&len, b.data() + 12, 4);
  std::string json(reinterpret_cast<const char*>(b.data() + 20), len);
  auto at = json.find(from);
  if (at == std::string::npos) return b;
  json.replace(at, from.size(), to);
  while (json.size() > len && json.back() == ' ') json.pop_back();
  if (json.size() > len) return b;  // cannot be made to fit: left whole, and the case fails
  json.resize(len, ' ');
  std::memcpy(b.data() + 20, json.data(), len);
  return b;
}

// The first accessor's count made far larger, keeping the JSON's length.
std::vector<std::uint8_t> hugeCount(std::vector<std::uint8_t> b) {
  std::uint32_t len;
  std::memcpy(&len, b.data() + 12, 4);
  std::string json(reinterpret_cast<const char*>(b.data() + 20), len);
  auto at = json.find("\"count\":");
  if (at == std::string::npos) return b;
  for (std::size_t i = at + 8; i < json.size() && std::isdigit(static_cast<unsigned char>(json[i])); ++i)
    json[i] = '9';
  std::memcpy(b.data() + 20, json.data(), len);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Model, BrokenModelTest,
    ::testing::Values(
        BrokenCase{"Empty", [](auto) { return std::vector<std::uint8_t>{}; }, "too short"},
        BrokenCase{"Garbage", [](auto) { return text("this is not a model, only some words"); },
                   "not a glTF binary"},
        BrokenCase{"TruncatedInTheHeader", [](auto b) { b.resize(16); return b; }, "too short"},
        BrokenCase{"TruncatedInTheMiddle",
                   [](auto b) { b.resize(b.size() / 2); return b; }, "truncated"},
        BrokenCase{"GarbageAfterAGoodHeader",
                   [](auto b) {
                     for (std::size_t i = 20; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7);
                     return b;
                   },
                   ""},
        BrokenCase{"AccessorPastItsBuffer",
                   [](auto b) { return hugeCount(b); },
                   "outside its buffer"},
        BrokenCase{"MeshThatDoesNotExist",
                   [](auto b) { return editJson(b, "\"mesh\":0", "\"mesh\":7"); }, "mesh"},
        // Found by the model fuzzer: a signed index of -32768 was cast to a vertex number.
        BrokenCase{"SignedIndices",
                   [](auto b) {
                     return editJson(b, "\"componentType\":5123", "\"componentType\":5122");
                   },
                   "does not hold unsigned whole numbers"}),
    [](const auto& info) { return info.param.name; });

// Small skinned triangles, each broken one way a hostile file can be: every one is refused with
// its reason, never a crash, an allocation of what a count claims, or undefined behaviour.
struct HostileCase {
  std::string name;
  testing_support::TriangleOptions options;
  std::string says;  // "" when the triangle loads
};
void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileModelTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileModelTest, IsRefusedNamingWhatIsWrong) {
  const HostileCase& c = GetParam();
  std::vector<std::uint8_t> bytes = testing_support::skinnedTriangleGlb(c.options);
  Model m;
  std::string error;
  const bool loaded = engine::parseModel(bytes.data(), bytes.size(), &m, &error);
  EXPECT_EQ(loaded, c.says.empty()) << error;
  EXPECT_NE(error.find(c.says), std::string::npos) << error;
}

testing_support::TriangleOptions triangle(float joint, std::uint64_t count = 3, bool view = true,
                                          std::string uri = "") {
  return {joint, count, view, std::move(uri)};
}

INSTANTIATE_TEST_SUITE_P(
    Model, HostileModelTest,
    ::testing::Values(
        HostileCase{"WellFormed", triangle(0), ""},
        // Found by the fuzzer and the sanitizers: the index was cast to an integer for the message.
        HostileCase{"JointIndexFarPastTheSkin", triangle(7e34f),
                    "vertex 0 names joint 7e+34, not one of the skin's 1 joints"},
        HostileCase{"NegativeJoint", triangle(-1), "names joint -1,"},
        HostileCase{"JointBetweenTwo", triangle(0.5f), "names joint 0.5,"},
        HostileCase{"NotANumberJoint", triangle(std::nanf("")), "a value that is not a number"},
        HostileCase{"CountOfTwoBillionOnFewBytes", triangle(0, 2147483647),
                    "accessor 0 reaches outside its buffer"},
        HostileCase{"CountThatWrapsRound", triangle(0, 0x4000000000000001ull),
                    "accessor 0 reaches outside its buffer"},
        HostileCase{"CountOfTwoBillionWithoutBytes", triangle(0, 2147483647, false),
                    "accessor 0 has no buffer view and 2147483647 elements"},
        HostileCase{"BufferInAnotherFile", triangle(0, 3, true, "/dev/zero"),
                    "a model's data must be inside its .glb"}),
    [](const auto& info) { return info.param.name; });

// Model files are read only when they are regular files of a sane size: a FIFO would block the
// loader for ever, a link to /dev/zero would never end. The error names the file.
TEST(ModelFileTest, OnlyRegularFilesOfASaneSizeAreRead) {
  char tmpl[] = "/tmp/model_files.XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  ASSERT_EQ(::mkfifo((dir + "/fifo.glb").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir + "/zero.glb").c_str()), 0);
  ASSERT_EQ(::mkdir((dir + "/folder.glb").c_str(), 0755), 0);
  { std::ofstream(dir + "/huge.glb"); }
  std::filesystem::resize_file(dir + "/huge.glb", engine::kMaxModelFileBytes + 1);
  struct Case {
    const char* file;
    const char* says;
  };
  for (const Case& c : {Case{"fifo.glb", "not a regular file (a FIFO)"},
                        Case{"zero.glb", "not a regular file (a character device)"},
                        Case{"folder.glb", "not a regular file (a folder)"},
                        Case{"huge.glb", "larger than 8 MiB"}}) {
    SCOPED_TRACE(c.file);
    Model m;
    std::string error;
    EXPECT_FALSE(engine::loadModelFile(dir + "/" + c.file, &m, &error));
    EXPECT_EQ(error, dir + "/" + c.file + ": " + c.says);
  }
  std::filesystem::remove_all(dir);
}

TEST(ModelFileTest, AMissingFileIsNamedInTheError) {
  Model m;
  std::string error;
  EXPECT_FALSE(engine::loadModelFile(kModels + "no_such_model.glb", &m, &error));
  EXPECT_NE(error.find("no_such_model.glb"), std::string::npos) << error;
}

TEST(ModelFileTest, FindRefusesNamesThatAreNotPlainWords) {
  for (const char* bad : {"../scenes/gameplay", "a/b", "", "x.glb"}) {
    std::string error;
    EXPECT_EQ(engine::findModel(bad, &error), nullptr) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// --- Shipped models ----------------------------------------------------------------------

TEST(ShippedModelsTest, EveryModelLoadsWithTrianglesFacingOutwards) {
  int count = 0;
  for (const auto& f : std::filesystem::directory_iterator(kModels)) {
    if (f.path().extension() != ".glb") continue;
    ++count;
    Model m;
    std::string error;
    ASSERT_TRUE(engine::loadModelFile(f.path().string(), &m, &error)) << error;
    ASSERT_FALSE(m.indices.empty()) << f.path();
    // Summed over the model, triangles face away from its centre (outward winding: the
    // cross product of (b - a, c - a) along the normal, as the renderer draws it).
    Vec3 centre = (m.boundsMin + m.boundsMax) * 0.5f;
    double outward = 0;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
      const auto& a = m.vertices[m.indices[i]];
      const auto& b = m.vertices[m.indices[i + 1]];
      const auto& c = m.vertices[m.indices[i + 2]];
      Vec3 pa{a.px, a.py, a.pz}, pb{b.px, b.py, b.pz}, pc{c.px, c.py, c.pz};
      Vec3 n = engine::cross(pb - pa, pc - pa);
      outward += engine::dot(n, (pa + pb + pc) / 3.0f - centre);
    }
    EXPECT_GT(outward, 0) << f.path();
  }
  EXPECT_GE(count, 20);
}

struct ClipSet {
  std::string model;
  std::vector<std::string> clips;
};
void PrintTo(const ClipSet& c, std::ostream* os) {
  *os << c.model;
}


class SkinnedModelTest : public ::testing::TestWithParam<ClipSet> {};

TEST_P(SkinnedModelTest, HasItsClipsAndABindPoseThatMatchesTheRestPose) {
  Model m = load(GetParam().model);
  ASSERT_TRUE(m.skinned);
  for (const auto& c : GetParam().clips) EXPECT_NE(m.clip(c), nullptr) << c;
  // At rest every skinning matrix is the identity: the mesh stands as it was modelled.
  auto joints = engine::jointMatrices(m, engine::nodeTransforms(m, engine::restPose(m)));
  for (const auto& j : joints)
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(j.m[static_cast<std::size_t>(i)], i % 5 == 0 ? 1 : 0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Model, SkinnedModelTest,
    ::testing::Values(ClipSet{"passenger_a", {"idle", "wave", "walk", "sit", "pay", "board"}},
                      ClipSet{"passenger_b", {"idle", "wave", "walk", "sit", "pay", "board"}},
                      ClipSet{"passenger_c", {"idle", "wave", "walk", "sit", "pay", "board"}},
                      ClipSet{"passenger_d", {"idle", "wave", "walk", "sit", "pay", "board"}},
                      ClipSet{"passenger_e", {"idle", "wave", "walk", "sit", "pay", "board"}},
                      ClipSet{"driver", {"sit", "drive_center", "drive_left", "drive_right"}}),
    [](const auto& info) { return info.param.model; });

// The figures are one continuous body each, weighted smoothly: a single surface runs from the
// neck to both hands and both feet, and round each joint the skin is shared by the bones on
// either side (a figure of rigid parts has neither).
struct BodyFixture {
  Model m;
  std::vector<Vec3> rest;  // joint positions at rest, by node
  explicit BodyFixture(const std::string& name) : m(load(name)) {
    for (const auto& t : engine::nodeTransforms(m, engine::restPose(m))) rest.push_back(t.translation());
  }
  Vec3 at(const char* node) const { return rest[static_cast<std::size_t>(m.node(node))]; }
  static Vec3 pos(const engine::ModelVertex& v) { return {v.px, v.py, v.pz}; }
  // How much of vertex v follows the named node.
  float weight(const engine::ModelVertex& v, const char* node) const {
    float w = 0;
    for (int k = 0; k < 4; ++k) {
      auto j = static_cast<std::size_t>(v.joints[k]);
      if (j < m.joints.size() && m.nodes[static_cast<std::size_t>(m.joints[j])].name == node)
        w += v.weights[k];
    }
    return w;
  }
};

class SmoothBodyTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SmoothBodyTest, OneSurfaceFromNeckToHandsAndFeetBlendedAtTheJoints) {
  BodyFixture f(GetParam());
  const auto& vs = f.m.vertices;
  // Connected pieces: joined by triangles and by vertices at the same place (seams of
  // materials and normals split vertices).
  std::vector<std::size_t> parent(vs.size());
  for (std::size_t i = 0; i < vs.size(); ++i) parent[i] = i;
  std::function<std::size_t(std::size_t)> root = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  auto join = [&](std::size_t a, std::size_t b) { parent[root(a)] = root(b); };
  for (std::size_t i = 0; i + 2 < f.m.indices.size(); i += 3) {
    join(f.m.indices[i], f.m.indices[i + 1]);
    join(f.m.indices[i], f.m.indices[i + 2]);
  }
  std::map<std::tuple<long, long, long>, std::size_t> seen;
  for (std::size_t i = 0; i < vs.size(); ++i) {
    auto key = std::make_tuple(std::lround(vs[i].px * 1e4), std::lround(vs[i].py * 1e4),
                               std::lround(vs[i].pz * 1e4));
    auto [it, fresh] = seen.emplace(key, i);
    if (!fresh) join(i, it->second);
  }
  // The vertex nearest a joint among those that follow it at least in part.
  auto nearest = [&](const char* joint) {
    Vec3 p = f.at(joint);
    std::size_t best = vs.size();
    float d = 1e9f;
    for (std::size_t i = 0; i < vs.size(); ++i)
      if (f.weight(vs[i], joint) >= 0.3f && (BodyFixture::pos(vs[i]) - p).length() < d) {
        best = i;
        d = (BodyFixture::pos(vs[i]) - p).length();
      }
    return best;
  };
  ASSERT_LT(nearest("hips"), vs.size());
  const std::size_t body = root(nearest("hips"));
  for (const char* end : {"neck", "hand_l", "hand_r", "foot_l", "foot_r"}) {
    ASSERT_LT(nearest(end), vs.size()) << "nothing follows " << end;
    EXPECT_EQ(root(nearest(end)), body) << end << " is not on the body's surface";
  }

  // Round each joint, vertices shared by the two bones that meet there.
  struct Joint {
    const char* child;
    const char* parentBone;
  };
  for (Joint j : {Joint{"forearm_l", "upper_arm_l"}, Joint{"forearm_r", "upper_arm_r"},
                  Joint{"shin_l", "thigh_l"}, Joint{"shin_r", "thigh_r"},
                  Joint{"upper_arm_l", "chest"}, Joint{"thigh_r", "hips"}, Joint{"neck", "chest"}}) {
    int shared = 0;
    for (const auto& v : vs) {
      if ((BodyFixture::pos(v) - f.at(j.child)).length() > 0.12f) continue;
      float a = f.weight(v, j.child), b = f.weight(v, j.parentBone);
      if (a >= 0.15f && b >= 0.15f && a + b > 0.9f) ++shared;
    }
    EXPECT_GE(shared, 4) << "at " << j.child;
  }
}

INSTANTIATE_TEST_SUITE_P(Model, SmoothBodyTest,
                         ::testing::Values("passenger_a", "passenger_b", "passenger_c",
                                           "passenger_d", "passenger_e", "driver"),
                         [](const auto& info) { return info.param; });

TEST(ModelPoseTest, ClipsMoveTheBonesTheWayTheirNamesSay) {
  Model m = load("passenger_a");
  Vec3 head = jointAt(m, engine::restPose(m), "head");
  EXPECT_NEAR(head.y, 1.52f, 0.01f);
  // Right is +x: the right hand hangs at +x at rest, and waves above the head.
  EXPECT_GT(jointAt(m, engine::restPose(m), "hand_r").x, 0.15f);
  EXPECT_GT(jointAt(m, clipPose(m, "wave"), "hand_r").y, head.y);
  // Seated: the hips drop to the seat and the knees come forward.
  engine::Pose sit = clipPose(m, "sit");
  EXPECT_LT(jointAt(m, sit, "hips").y, 0.45f);
  EXPECT_GT(jointAt(m, sit, "shin_l").z, 0.15f);
  // Paying: the right hand reaches forward (+z).
  EXPECT_GT(jointAt(m, clipPose(m, "pay", 0.6f), "hand_r").z, 0.2f);
  // Walking: the feet take turns in front.
  engine::Pose a = clipPose(m, "walk", 0.2f);
  EXPECT_GT(jointAt(m, a, "foot_l").z * jointAt(m, a, "foot_r").z, -1.0f);
  EXPECT_LT(jointAt(m, a, "foot_l").z * jointAt(m, a, "foot_r").z, 0.0f);
}

// --- Animator and rig layers on a renderer --------------------------------------------

class PosedRendererTest : public testing_support::EngineTest {
 protected:
  PosedRendererTest() : saved_(engine::contentRoot()) { engine::setContentRoot(TT_TEST_CONTENT_DIR); }
  ~PosedRendererTest() override { engine::setContentRoot(saved_); }
  engine::GameObject* child(const std::string& name, engine::GameObject* parent) {
    engine::GameObject* o = engine_->createObject(name);
    o->setParent(parent, false);
    return o;
  }
  std::string saved_;
};

struct FadeCase {
  std::string name;
  std::string parameter;  // set true after the figure has idled for a while
  std::string clip;
};
void PrintTo(const FadeCase& c, std::ostream* os) {
  *os << c.name;
}


class AnimatorFadeTest : public PosedRendererTest,
                         public ::testing::WithParamInterface<FadeCase> {};

TEST_P(AnimatorFadeTest, AStateChangeCrossFadesToItsClip) {
  auto* o = engine_->createObject("Passenger");
  auto* a = o->addComponent<engine::Animator>();
  a->parameters = {"isWaving", "isWalking", "isSitting", "isPaying"};
  a->states = {{"Pay", "isPaying", ""}, {"Sit", "isSitting", ""}, {"Walk", "isWalking", ""},
               {"Wave", "isWaving", ""}};
  auto* body = child("Body", o);
  auto* r = body->addComponent<engine::MeshRenderer>();
  r->model = "passenger_c";
  runFor(0.5);
  EXPECT_EQ(a->playingClip(), "idle");
  Vec3 before;
  ASSERT_TRUE(engine::jointWorldPosition(*r, "hand_r", &before));

  a->SetBool(GetParam().parameter, true);
  runFrames(1);
  EXPECT_EQ(a->playingClip(), GetParam().clip);
  EXPECT_EQ(a->fadingFromClip(), "idle");
  runFor(0.1);
  // Half way through the fade: the pose lies between the two clips.
  EXPECT_GT(a->fadeWeight(), 0.2f);
  EXPECT_LT(a->fadeWeight(), 0.8f);
  Vec3 during;
  ASSERT_TRUE(engine::jointWorldPosition(*r, "hand_r", &during));
  runFor(0.3);
  EXPECT_FLOAT_EQ(a->fadeWeight(), 1.0f);
  EXPECT_EQ(a->fadingFromClip(), "");
  Vec3 after;
  ASSERT_TRUE(engine::jointWorldPosition(*r, "hand_r", &after));
  float total = engine::distance(before, after);
  EXPECT_GT(total, 0.05f);
  EXPECT_GT(engine::distance(before, during), 0.01f);
  EXPECT_GT(engine::distance(during, after), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Animator, AnimatorFadeTest,
                         ::testing::Values(FadeCase{"Waving", "isWaving", "wave"},
                                           FadeCase{"Sitting", "isSitting", "sit"},
                                           FadeCase{"Paying", "isPaying", "pay"},
                                           FadeCase{"Walking", "isWalking", "walk"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PosedRendererTest, TimeScaleZeroHoldsTheClip) {
  auto* o = engine_->createObject("P");
  auto* a = o->addComponent<engine::Animator>();
  a->states = {{"Wave", "isWaving", ""}};
  a->SetBool("isWaving", true);
  runFor(0.3);
  float t = a->clipTime();
  engine_->time().setTimeScale(0);
  runFor(0.5);
  EXPECT_FLOAT_EQ(a->clipTime(), t);
}

struct RigCase {
  std::string name;
  float right, left, centre;
  float rightHandRise;  // how far the right hand is above its centred grip (turning right lowers it)
};
void PrintTo(const RigCase& c, std::ostream* os) {
  *os << c.name;
}


class RigLayerTest : public PosedRendererTest, public ::testing::WithParamInterface<RigCase> {};

TEST_P(RigLayerTest, WeightsMoveTheHandsOntoTheWheel) {
  auto* d = engine_->createObject("Driver");
  auto* a = d->addComponent<engine::Animator>();
  a->defaultState = "Sit";
  auto rig = [&](const char* name, const char* clip, float w) {
    auto* r = child(name, d)->addComponent<engine::Rig>();
    r->clip = clip;
    r->setWeight(w);
    return r;
  };
  rig("Rig_Right", "drive_right", GetParam().right);
  rig("Rig_Left", "drive_left", GetParam().left);
  rig("Rig_Center", "drive_center", GetParam().centre);
  auto* r = child("Body", d)->addComponent<engine::MeshRenderer>();
  r->model = "driver";
  runFrames(2);
  const Model* m = engine::findModel("driver");
  ASSERT_NE(m, nullptr);
  engine::Pose centred = clipPose(*m, "sit");
  engine::sampleClip(*m, *m->clip("drive_center"), 0, false, centred);
  Vec3 gripR = jointAt(*m, centred, "hand_r");
  Vec3 hand, handL;
  ASSERT_TRUE(engine::jointWorldPosition(*r, "hand_r", &hand));
  ASSERT_TRUE(engine::jointWorldPosition(*r, "hand_l", &handL));
  EXPECT_NEAR(hand.y - gripR.y, GetParam().rightHandRise, 0.03f) << hand.x << " " << hand.y << " " << hand.z;
  float sum = GetParam().right + GetParam().left + GetParam().centre;
  if (sum > 0.5f) {
    // On the wheel: hands up in front of the chest, one each side.
    EXPECT_GT(hand.z, 0.2f);
    EXPECT_GT(hand.x, handL.x);
  } else {
    // No layer: the hands rest on the knees, well below the wheel.
    EXPECT_LT(hand.y, gripR.y - 0.2f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Driver, RigLayerTest,
    ::testing::Values(RigCase{"Centred", 0, 0, 1, 0}, RigCase{"FullRightLock", 1, 0, 0, -0.09f},
                      RigCase{"FullLeftLock", 0, 1, 0, 0.07f},
                      RigCase{"HalfRightHalfCentre", 0.5f, 0, 0.5f, -0.045f},
                      RigCase{"NoLayer", 0, 0, 0, -0.3f}),
    [](const auto& info) { return info.param.name; });

TEST_F(PosedRendererTest, AMissingModelHasNoJointsAndNoCrash) {
  auto* r = engine_->createObject("X")->addComponent<engine::MeshRenderer>();
  r->model = "not_a_model";
  Vec3 p;
  EXPECT_FALSE(engine::jointWorldPosition(*r, "head", &p));
  EXPECT_GT(r->boundsRadius(), 0);
}

}  // namespace
