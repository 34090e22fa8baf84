/*
 * Runs short driving scripts against a live engine and checks the return code, the printed output
 * and the state of the objects afterwards. Each run() opens a new script session on the fixture's
 * one engine, so objects and their motion carry over from one script to the next within a test,
 * while the captured output starts empty.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/session.h"
#include "tests/platform/vehicle/vehicle_fixture.h"

namespace vehicle::testing {
namespace {

using ::testing::HasSubstr;

// Like the on-screen controls: writes the inputs from "the buttons" every frame.
class IdleControls : public engine::Component {
 public:
  // Has to be set before the first frame, because Update() uses it unchecked.
  VehicleController* v = nullptr;
  void Update() override { v->setInputs(0, 0, 0); }
};

class DriveSessionTest : public VehicleTest {
 protected:
  int run(const std::string& script) {
    out_.str("");
    err_.str("");
    engine::ScriptSession s(*engine_, out_, err_);
    return s.runText(script, "drive.tts");
  }
  nlohmann::json lastLine() const {
    std::string text = out_.str();
    // Trailing newlines are skipped first, or the last line would come out empty. With "a\nb\n",
    // end is 2 and start is 1, so "b\n" is parsed; with a single line start is npos and parsing
    // begins at 0.
    auto end = text.find_last_not_of('\n');
    auto start = text.rfind('\n', end);
    return nlohmann::json::parse(text.substr(start == std::string::npos ? 0 : start + 1));
  }
  std::ostringstream out_, err_;
};

TEST_F(DriveSessionTest, DriveHoldsTheInputsUntilTheNextDrive) {
  ground();
  VehicleController* v = tukTuk();
  v->gameObject().addComponent<IdleControls>()->v = v;
  ASSERT_EQ(run("frames 30\n"
                "drive 1 0.5 0\n"
                "wait 3\n"
                "print VehicleController.speed_kmh\n"),
            0)
      << err_.str();
  EXPECT_GT(lastLine()["value"].get<float>(), 15);
  EXPECT_GT(v->steerInput(), 0.4f);           // the controls' zeros never reached the physics
  EXPECT_GT(v->transform().position().x, 1);  // it turned right

  // A new session on the same engine: it brakes the vehicle that the first script set moving.
  ASSERT_EQ(run("drive 0 0 1\n"
                "wait 4\n"
                "expect VehicleController.speed_kmh value 0\n"
                "expect /TukTuk holding true\n"),
            0)
      << err_.str();
}

TEST_F(DriveSessionTest, TeleportPlacesTheBodyAndKinematicIsAValue) {
  ground();
  tukTuk();
  // The first position check follows the teleport with no frame between, before the body can drop
  // onto its wheels. The last one comes five frames later at a height of 2 m, which holds because
  // the body is kinematic by then and does not fall.
  ASSERT_EQ(run("frames 10\n"
                "teleport /TukTuk 5 0.6 40 90\n"
                "expect /TukTuk position [5, 0.6, 40]\n"
                "wait 2\n"
                "print /TukTuk\n"
                "expect /TukTuk#Rigidbody kinematic false\n"
                "set Rigidbody.isKinematic true\n"
                "expect Rigidbody.kinematic value true\n"
                "teleport /TukTuk -3 2 -3\n"
                "frames 5\n"
                "expect /TukTuk position [-3, 2, -3]\n"),
            0)
      << err_.str();
}

TEST_F(DriveSessionTest, PlacesObjectsWithoutABodyToo) {
  engine_->createObject("Sign");
  ASSERT_EQ(
      run("teleport /Sign 1 2 3 45\nexpect /Sign position [1, 2, 3]\nexpect /Sign euler[1] 45\n"),
      0)
      << err_.str();
}

struct BadLine {
  const char* script;
  const char* message;
};

TEST_F(DriveSessionTest, BadLinesSayWhatIsWrong) {
  ground();
  tukTuk();
  for (const BadLine& b : {
           BadLine{"drive 1 0", "drive takes THROTTLE STEER BRAKE"},
           BadLine{"drive 2 0 0", "THROTTLE must be between -1 and 1"},
           BadLine{"drive 1 0 -1", "BRAKE must be between 0 and 1"},
           BadLine{"drive 1 left 0", "STEER must be a number"},
           BadLine{"teleport /TukTuk 1 2", "teleport takes REF X Y Z [YAW]"},
           BadLine{"teleport /Nowhere 1 2 3", "no object at"},
           BadLine{"teleport /TukTuk 1 2 nan", "Z must be a number"},
           BadLine{"teleport /TukTuk 1e9 2 3", "X must be between"},
       }) {
    EXPECT_EQ(run(b.script), engine::ScriptSession::kBadLine) << b.script;
    EXPECT_THAT(err_.str(), HasSubstr(b.message)) << b.script;
    EXPECT_THAT(err_.str(), HasSubstr("drive.tts:1:")) << b.script;
  }
}

TEST_F(DriveSessionTest, DriveNeedsAVehicle) {
  EXPECT_EQ(run("drive 1 0 0"), engine::ScriptSession::kBadLine);
  EXPECT_THAT(err_.str(), HasSubstr("no shown VehicleController"));
}

}  // namespace
}  // namespace vehicle::testing
