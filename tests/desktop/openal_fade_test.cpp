// The OpenAL front end plays the model's fades: a music loop left by its object keeps a voice
// sounding until its fade has run out, then frees it. Runs on OpenAL Soft's silent "null"
// device, so it needs no sound card (skipped where that device cannot open).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/desktop/audio/openal_audio.h"
#include "platform/engine/audio.h"
#include "platform/engine/assets.h"
#include "tests/support/engine_fixture.h"

namespace {

class OpenAlFade : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    setenv("ALSOFT_DRIVERS", "null", 1);
    engine::setContentRoot(TT_TEST_CONTENT_DIR);
    if (!audio_.open()) GTEST_SKIP() << "OpenAL's null device did not open";
  }
  void frames(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60.0) {
      runFor(1.0 / 60.0);
      audio_.update();
    }
  }
  desktop::OpenAlAudio audio_;
};

TEST_F(OpenAlFade, ALeftLoopSoundsUntilItsFadeEndsAndACrossfadeHoldsTwoVoices) {
  std::string error;
  engine::AudioClip* idle = engine::findClip("engine", &error);
  engine::AudioClip* rev = engine::findClip("engine_high", &error);
  ASSERT_TRUE(idle && rev) << error;
  auto* s = engine_->createObject("Music")->addComponent<engine::AudioSource>();
  s->clip = idle;
  s->loop = true;
  s->fadeIn = 0.5f;
  s->fadeOut = 0.5f;
  s->Play();
  frames(0.1);
  EXPECT_EQ(audio_.activeVoices(), 1);

  s->crossfadeTo(rev, 0.5f);  // the old clip's voice goes on beside the new one
  frames(0.1);
  EXPECT_EQ(audio_.activeVoices(), 2);
  frames(0.5);
  EXPECT_EQ(audio_.activeVoices(), 1);

  s->gameObject().setActive(false);  // hidden: its loop falls away over fadeOut
  frames(0.1);
  EXPECT_EQ(audio_.activeVoices(), 1);
  frames(0.5);
  EXPECT_EQ(audio_.activeVoices(), 0);
}

}  // namespace
