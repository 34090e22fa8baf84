/*
 * Follows sound settings from the preference store to the objects, sliders and volumes they
 * control, and back when the player changes them. A small settings screen is built by hand, and
 * its first frame restores the stored values, so tests that need stored settings write them before
 * running it. After that, sliders reach the manager through operations bound by name, while
 * switches and effects are called directly. What was really played is read from the engine's audio
 * history, not from the manager.
 */
#include "game/menus/sound_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/audio.h"
#include "platform/engine/binding.h"
#include "platform/engine/prefs.h"
#include "platform/engine/ui.h"
#include "tests/game/game_fixture.h"

namespace {

using engine::PreferenceStore;
using ::testing::ElementsAre;
using ::testing::Pair;

// A settings screen as the menus build it: two whole-number sliders 0..10 bound to the volume
// operations, the four switch buttons, a music object with its source and one effects object.
class SoundManagerTest : public game_testing::GameTest {
 protected:
  SoundManagerTest() {
    root = make("Sound");
    fxSource = root->addComponent<engine::AudioSource>();
    music = root->createChild("Music");
    musicSource = music->addComponent<engine::AudioSource>();
    effects = root->createChild("Effects");
    // Created before the sliders, because slider() binds each of them to this pointer.
    sm = root->addComponent<SoundManager>();
    sm->sceneAudioSource = fxSource;
    sm->Music = music;
    sm->allaudioSources = {effects};
    sm->musicVolumeSlider = slider("MusicSlider", "SetMusicVolume");
    sm->soundVolumeSlider = slider("SoundSlider", "SetSoundVolume");
    sm->SoundOnButton = root->createChild("SoundOn");
    sm->SoundOffButton = root->createChild("SoundOff");
    sm->MusicOnButton = root->createChild("MusicOn");
    sm->MusicOffButton = root->createChild("MusicOff");
    // Entry 1 is empty on purpose and index 3 is the first past the end. The first clip lasts 0.5
    // s, which decides how long the source stays busy.
    sm->audioClips = {engine::registerClip("sm_test_pay", 0.5f), nullptr,
                      engine::registerClip("sm_test_offer", 0.25f)};
  }

  // The operation is found by its name when the value changes, so moving a slider in a test takes
  // the same path as a player's drag.
  engine::Slider* slider(const std::string& name, const std::string& op) {
    auto* s = root->createChild(name)->addComponent<engine::Slider>();
    s->setMaxValue(10);
    s->setWholeNumbers(true);
    s->onValueChanged.push_back({sm, op, {}});
    return s;
  }

  // Which of the switch objects are shown: sound on, sound off, music on, music off, music,
  // effects.
  std::vector<bool> shown() const {
    return {sm->SoundOnButton->activeSelf(),
            sm->SoundOffButton->activeSelf(),
            sm->MusicOnButton->activeSelf(),
            sm->MusicOffButton->activeSelf(),
            music->activeSelf(),
            effects->activeSelf()};
  }

  engine::GameObject* root = nullptr;
  engine::GameObject* music = nullptr;
  engine::GameObject* effects = nullptr;
  engine::AudioSource* fxSource = nullptr;
  engine::AudioSource* musicSource = nullptr;
  SoundManager* sm = nullptr;
};

// With nothing stored, the effects slider goes to 10, a volume of 10 / 10 = 1. The music slider
// goes to 4, and 4 / 10 halved gives 0.2.
TEST_F(SoundManagerTest, FirstStartTurnsEverythingOnAtFullEffectsAndFifthMusicVolume) {
  runFrames(1);
  EXPECT_EQ(SoundManager::instance, sm);
  EXPECT_FLOAT_EQ(sm->soundVolumeSlider->value(), 10);
  EXPECT_FLOAT_EQ(sm->musicVolumeSlider->value(), 4);
  EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);
  EXPECT_FLOAT_EQ(musicSource->volume(), 0.2f);  // the restore halves the slider's volume
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, false, true, true, true}));
  // The restore moves the sliders without storing their positions, and this flag is true once it
  // is over. The store below therefore holds the two switches but no volume keys.
  EXPECT_TRUE(sm->checkValueChanged);
  // The switches save what they set; the restore itself saves no volume.
  EXPECT_THAT(PreferenceStore::All(), ElementsAre(Pair("Music", 1), Pair("Sound", 1)));
}

// Switches and volumes are independent: with both switches off, the stored positions still apply,
// 3 giving 0.3 and 8 giving 8 / 10 / 2 = 0.4.
TEST_F(SoundManagerTest, RestoresStoredSettings) {
  PreferenceStore::SetInt("Sound", 0);
  PreferenceStore::SetInt("Music", 0);
  PreferenceStore::SetInt("SoundVolume", 3);
  PreferenceStore::SetInt("MusicVolume", 8);
  runFrames(1);
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, true, false, false, false}));
  EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.3f);
  EXPECT_FLOAT_EQ(musicSource->volume(), 0.4f);
  EXPECT_EQ(PreferenceStore::GetInt("SoundVolume"), 3);
  EXPECT_EQ(PreferenceStore::GetInt("MusicVolume"), 8);
}

TEST_F(SoundManagerTest, MovingTheSlidersSavesTruncatedPositionsAndSetsVolumes) {
  runFrames(1);
  // The restore has already put the slider at 4, so it goes to 7 first to make the move back to 4
  // a real change.
  sm->musicVolumeSlider->setValue(7);
  sm->musicVolumeSlider->setValue(4);
  EXPECT_FLOAT_EQ(musicSource->volume(), 0.4f);  // twice the restored volume for the same spot
  EXPECT_EQ(PreferenceStore::GetInt("MusicVolume"), 4);

  // Whole numbers would turn 6.7 into 7. With them off, the volume uses the full 0.67 while the
  // stored position loses its fraction and becomes 6.
  sm->soundVolumeSlider->setWholeNumbers(false);
  sm->soundVolumeSlider->setValue(6.7f);
  EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.67f);
  EXPECT_EQ(PreferenceStore::GetInt("SoundVolume"), 6);
}

TEST_F(SoundManagerTest, SwitchesShowTheOppositeButtonAndSave) {
  runFrames(1);
  sm->SetSound(0);
  sm->SetMusic(0);
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, true, false, false, false}));
  EXPECT_EQ(PreferenceStore::GetInt("Sound", 1), 0);
  EXPECT_EQ(PreferenceStore::GetInt("Music", 1), 0);
  // Switching sound back on must leave music off: the last four entries stay as they were, except
  // for the effects object.
  sm->SetSound(1);
  EXPECT_EQ(shown(), (std::vector<bool>{false, true, true, false, false, true}));
  EXPECT_EQ(PreferenceStore::GetInt("Sound"), 1);
}

TEST_F(SoundManagerTest, SwitchValuesOtherThanZeroAndOneChangeNothing) {
  runFrames(1);
  // Sound is off and music on from here, so a value wrongly taken as on or as off would change one
  // of the two.
  sm->SetSound(0);
  auto before = shown();
  auto stored = PreferenceStore::All();
  for (int choice : {2, -1, 7}) {
    sm->SetSound(choice);
    sm->SetMusic(choice);
  }
  EXPECT_EQ(shown(), before);
  EXPECT_EQ(PreferenceStore::All(), stored);
}

TEST_F(SoundManagerTest, SecondEffectWhileTheFirstPlaysIsDropped) {
  runFrames(1);
  sm->PlayAudio(0);
  // The first clip still has its 0.5 s to run, so this call is dropped, not queued: the history
  // stays at one entry even later, until a new call is made.
  sm->PlayAudio(2);
  ASSERT_EQ(engine::audioHistory().size(), 1u);
  EXPECT_EQ(engine::audioHistory()[0].clip, "sm_test_pay");
  EXPECT_FLOAT_EQ(engine::audioHistory()[0].pitch, 1.0f);

  runFor(0.6);  // the first effect has ended
  sm->PlayAudio(2);
  ASSERT_EQ(engine::audioHistory().size(), 2u);
  EXPECT_EQ(engine::audioHistory()[1].clip, "sm_test_offer");
}

TEST_F(SoundManagerTest, RandomPitchEffectPlaysOverABusySourceAtPitchOne) {
  runFrames(1);
  sm->PlayAudio(0);
  // An unusual volume, so that a reset to full volume by the next call would be noticed.
  fxSource->setVolume(0.3f);
  sm->PlayAudioRandomPitch(2);
  ASSERT_EQ(engine::audioHistory().size(), 2u);
  EXPECT_FLOAT_EQ(fxSource->pitch(), 1.0f);
  EXPECT_FLOAT_EQ(fxSource->volume(), 0.3f);  // volume is left alone
}

// Indexes -1, 3 and 1000 lie outside the three entries, and 1 meets the empty one. Both play
// methods must refuse them and leave the source able to play.
TEST_F(SoundManagerTest, IndexOutsideTheClipListOrEmptyEntryIsIgnoredWithAWarning) {
  runFrames(1);
  for (int index : {-1, 3, 1000, 1}) {
    log_.clear();
    sm->PlayAudio(index);
    sm->PlayAudioRandomPitch(index);
    // The brackets are part of the search, so a message about 1000 or -1 cannot pass for one about
    // 1.
    EXPECT_TRUE(warned("(" + std::to_string(index) + ")")) << index;
  }
  EXPECT_TRUE(engine::audioHistory().empty());
  sm->PlayAudio(0);  // a good index still plays afterwards
  EXPECT_EQ(engine::audioHistory().size(), 1u);
}

}  // namespace
