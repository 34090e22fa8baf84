// The headless audio model: the playing state follows the clip's length and pitch.
#include <gtest/gtest.h>

#include "platform/engine/audio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/engine/session.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/hostile_assets.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;

// Fixture for the audio tests: a test takes a speaker from source(), starts clips on it, moves
// time on with runFor() in steps of 0.05 s, and then reads the source or the engine-wide history,
// tails and clock.
class AudioModelTest : public testing_support::EngineTest {
 protected:
  AudioSource* source() {
    // The play history belongs to the engine and not to a source, so it is emptied here; tests
    // that take their source from this method can then expect exact sizes and indexes.
    engine::clearAudioHistory();
    auto* s = engine_->createObject("Speaker")->addComponent<AudioSource>();
    // Two seconds is the length the timings in the tests below are worked out from.
    s->clip = engine::registerClip("test-two-seconds", 2.0f);
    return s;
  }
};

TEST_F(AudioModelTest, PlayingLastsTheClipLengthDividedByThePitch) {
  struct Case {
    float pitch;
    double stillPlayingAt;
    double stoppedAt;
  };
  // The 2 s clip should end at 2 / pitch: 2 s, 1 s and 4 s. Each pair of times lies 0.05 s, one
  // step, either side of that end.
  for (Case c : {Case{1, 1.95, 2.05}, Case{2, 0.95, 1.05}, Case{0.5f, 3.95, 4.05}}) {
    // A new speaker for each pitch, so nothing carries over from the previous pass.
    AudioSource* s = source();
    s->setPitch(c.pitch);
    s->Play();
    runFor(c.stillPlayingAt, 0.05);
    EXPECT_TRUE(s->isPlaying()) << "pitch " << c.pitch;
    // Time has already reached stillPlayingAt, so just the remaining 0.1 s is run.
    runFor(c.stoppedAt - c.stillPlayingAt, 0.05);
    EXPECT_FALSE(s->isPlaying()) << "pitch " << c.pitch;
  }
}

TEST_F(AudioModelTest, OneShotsOverlapAndCountAsPlaying) {
  AudioSource* s = source();
  AudioClip* blip = engine::registerClip("test-blip", 0.5f);
  s->PlayOneShot(blip);
  runFor(0.25, 0.05);
  s->PlayOneShot(blip, 0.5f);
  // The first shot covers 0 to 0.5 s and the second 0.25 to 0.75 s. This check falls at 0.6 s, the
  // next one at 0.8 s, when both are over.
  runFor(0.35, 0.05);  // the first has ended, the second goes on
  EXPECT_TRUE(s->isPlaying());
  runFor(0.2, 0.05);
  EXPECT_FALSE(s->isPlaying());
  const auto& h = engine::audioHistory();
  // Entries are in order of play, so h[1] is the second shot, with the volume given to
  // PlayOneShot.
  ASSERT_EQ(h.size(), 2u);
  EXPECT_TRUE(h[1].oneShot);
  EXPECT_FLOAT_EQ(h[1].volume, 0.5f);
  EXPECT_EQ(h[1].source, "/Speaker");
}

TEST_F(AudioModelTest, AHiddenSourceStopsAndPlaysNothing) {
  AudioSource* s = source();
  s->Play();
  s->gameObject().setActive(false);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  s->PlayOneShot(s->clip);
  // The one entry is the Play() made before hiding; the two calls on the hidden source are not
  // recorded.
  EXPECT_EQ(engine::audioHistory().size(), 1u);
  s->gameObject().setActive(true);
  EXPECT_FALSE(s->isPlaying());  // showing again does not resume
}

// Showing an object again restarts its behaviour: a loop that sounded when its object (or a
// parent, as the pause hides the vehicle's audio object) was hidden sounds again.
struct ReshowCase {
  const char* name;
  bool loop;
  bool stoppedFirst;  // Stop() before hiding
  bool hideParent;
  // Expected right after showing, 2 s later, and after a second hide and show.
  bool playingAfter;
  friend void PrintTo(const ReshowCase& c, std::ostream* os) { *os << c.name; }
};

class AudioReshow : public AudioModelTest, public ::testing::WithParamInterface<ReshowCase> {};

TEST_P(AudioReshow, ALoopPlayingWhenHiddenRestartsWhenShown) {
  const ReshowCase& k = GetParam();
  engine::GameObject* root = engine_->createObject("Root");
  auto* s = root->createChild("Engine")->addComponent<AudioSource>();
  // The clip is shorter than the 1 s spent hidden and the 2 s run after showing, so a source still
  // playing at the end must be looping again, not finishing a single pass.
  s->clip = engine::registerClip("test-loop", 0.5f);
  s->loop = k.loop;
  s->Play();
  if (k.stoppedFirst) s->Stop();
  // Hiding the root leaves the child's own active flag alone, so this covers a source silenced
  // through its parent.
  engine::GameObject* hidden = k.hideParent ? root : &s->gameObject();
  hidden->setActive(false);
  runFor(1, 0.05);
  EXPECT_FALSE(s->isPlaying());
  hidden->setActive(true);
  EXPECT_EQ(s->isPlaying(), k.playingAfter);
  runFor(2, 0.05);
  EXPECT_EQ(s->isPlaying(), k.playingAfter);
  // Hidden and shown again a second time: the same.
  hidden->setActive(false);
  hidden->setActive(true);
  EXPECT_EQ(s->isPlaying(), k.playingAfter);
}

// Playing resumes just where loop is set and Stop() was not called before hiding; which object was
// hidden makes no difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioReshow,
    ::testing::Values(ReshowCase{"LoopOwnObject", true, false, false, true},
                      ReshowCase{"LoopUnderHiddenParent", true, false, true, true},
                      ReshowCase{"LoopStoppedBeforeHiding", true, true, true, false},
                      ReshowCase{"SingleClipIsNotResumed", false, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioModelTest, PlayingKeepsRealTimeWhileTheGameIsPaused) {
  AudioSource* s = source();
  s->Play();
  // With game time stopped, the 2 s clip must still be over after 2.05 s, so its end cannot be
  // measured in scaled time.
  engine_->time().setTimeScale(0);
  runFor(2.05, 0.05);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioModelTest, VolumesAndPitchAreClamped) {
  AudioSource* s = source();
  s->setVolume(3);
  EXPECT_FLOAT_EQ(s->volume(), 1);
  s->setVolume(-1);
  EXPECT_FLOAT_EQ(s->volume(), 0);
  s->setPitch(10);
  EXPECT_FLOAT_EQ(s->pitch(), 3);
  engine::AudioListener::setVolume(1.5f);
  EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1);
  // The listener's volume is shared by the whole process. It is put back to full so that a failed
  // clamp above does not change later tests.
  engine::AudioListener::setVolume(1);
}

TEST_F(AudioModelTest, PrintAudioListsThePlaysWithPitchAndVolume) {
  AudioSource* s = source();
  s->setPitch(1.5f);
  s->setVolume(0.5f);
  s->Play();
  std::ostringstream out, err;
  engine::ScriptSession session(*engine_, out, err);
  ASSERT_EQ(session.runText("print audio last\nprint audio\nprint audio first\n"), 2) << err.str();
  std::string text = out.str();
  EXPECT_NE(text.find("\"clip\":\"test-two-seconds\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"pitch\":1.5"), std::string::npos) << text;
  EXPECT_NE(text.find("\"volume\":0.5"), std::string::npos) << text;
  EXPECT_NE(text.find("\"plays\":["), std::string::npos) << text;
  EXPECT_NE(err.str().find(":3:"), std::string::npos) << err.str();
}

// Music that leaves: how its object goes and what is left falling to silence.
struct LeaveCase {
  const char* name;
  // Seconds the tail takes to fall to silence; 0 leaves no tail.
  float fadeOut;
  bool loop;
  bool destroy;  // a scene change rather than a hide
  bool tail;     // a tail is left
  friend void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }
};

class AudioLeave : public AudioModelTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(AudioLeave, ALoopWithAFadeOutFallsToSilenceAfterItsObjectGoes) {
  const LeaveCase& k = GetParam();
  AudioSource* s = source();
  s->loop = k.loop;
  s->fadeOut = k.fadeOut;
  s->setVolume(0.4f);
  s->Play();
  // One second into a 2 s clip, the non-looping case is still sounding when its object goes. Its
  // missing tail is therefore due to loop being off, not to the clip having ended.
  runFor(1, 0.05);
  if (k.destroy)
    engine_->destroy(&s->gameObject());
  else
    s->gameObject().setActive(false);
  runFor(0.5, 0.05);
  const auto& tails = engine::audioTails();
  ASSERT_EQ(tails.size(), k.tail ? 1u : 0u);
  if (!k.tail) return;
  // In the destroy case the speaker no longer exists, so the tail has to hold the path and clip
  // itself.
  EXPECT_EQ(tails[0].source, "/Speaker");
  EXPECT_EQ(tails[0].clip->name, "test-two-seconds");
  EXPECT_FLOAT_EQ(tails[0].volume, 0.4f);
  // The fall shows in gain() while volume stays at 0.4. Half a second after leaving, a 2 s fade is
  // at 1 - 0.5 / 2 = 0.75 and a 1.5 s fade at about 0.67.
  EXPECT_NEAR(tails[0].gain(engine::audioClock()), 1 - 0.5 / k.fadeOut, 0.03);
  // This makes fadeOut + 0.5 s since the object went, past the end of the fade, and a finished
  // tail must be gone from the list.
  runFor(k.fadeOut, 0.05);
  EXPECT_TRUE(engine::audioTails().empty());
}

// A tail needs both a loop and a fade-out above zero; hiding and destroying are alike in this.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioLeave,
    ::testing::Values(LeaveCase{"HiddenLoopFades", 2, true, false, true},
                      LeaveCase{"SceneChangeFades", 1.5f, true, true, true},
                      LeaveCase{"NoFadeOutStopsAtOnce", 0, true, true, false},
                      LeaveCase{"SingleClipStopsAtOnce", 2, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioModelTest, CrossfadeRisesTheNewClipWhileTheOldFalls) {
  AudioSource* s = source();
  s->loop = true;
  AudioClip* country = engine::registerClip("test-country", 30.0f);
  s->crossfadeTo(s->clip, 1);  // from silence: just rises
  EXPECT_TRUE(engine::audioTails().empty());
  runFor(0.5, 0.05);
  EXPECT_NEAR(s->fadeGain(), 0.5, 0.06);
  runFor(1, 0.05);
  // 1.5 s into a 1 s rise: the gain stops at 1 and does not go on climbing.
  EXPECT_FLOAT_EQ(s->fadeGain(), 1);
  s->crossfadeTo(country, 2);
  EXPECT_EQ(s->clip, country);
  EXPECT_TRUE(s->isPlaying());
  runFor(1, 0.05);
  ASSERT_EQ(engine::audioTails().size(), 1u);
  EXPECT_EQ(engine::audioTails()[0].clip->name, "test-two-seconds");
  double t = engine::audioClock();
  // Halfway: the two meet at half each, so the mix keeps its level.
  EXPECT_NEAR(engine::audioTails()[0].gain(t), 0.5, 0.03);
  EXPECT_NEAR(s->fadeGain(), 0.5, 0.03);
  s->crossfadeTo(country, 2);  // already playing it: carries on
  EXPECT_NEAR(s->fadeGain(), 0.5, 0.03);
  EXPECT_EQ(engine::audioTails().size(), 1u);
  const auto& h = engine::audioHistory();
  // Two plays, the rise from silence and the change to country. The repeated call for country
  // added neither a play nor a tail.
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[1].clip, "test-country");
  EXPECT_FLOAT_EQ(h[1].fadeIn, 2);
  // Back before the rise ends: the tail starts from where the rise had got to.
  s->crossfadeTo(s->clip == country ? engine::registerClip("test-two-seconds", 2) : country, 1);
  // The first tail is 1 s into its 2 s fall, so it is still listed when the second one joins it.
  ASSERT_EQ(engine::audioTails().size(), 2u);
  // Country had risen to half when it was replaced, and that level becomes the tail's starting
  // volume. Starting from full volume would make a jump in the sound.
  EXPECT_NEAR(engine::audioTails()[1].volume, 0.5, 0.03);
  std::ostringstream out, err;
  engine::ScriptSession session(*engine_, out, err);
  ASSERT_EQ(session.runText("print audio\n"), 0) << err.str();
  EXPECT_NE(out.str().find("\"fading\":[{"), std::string::npos) << out.str();
  // The latest crossfade took 1 s, so this 2 comes from the earlier change to country, still in
  // the history.
  EXPECT_NE(out.str().find("\"fade_in\":2"), std::string::npos) << out.str();
}

TEST(AudioClips, UnknownOrEscapingNamesAreErrors) {
  std::string error;
  EXPECT_EQ(engine::findClip("no-such-sound-here", &error), nullptr);
  EXPECT_NE(error.find("no sound \"no-such-sound-here\""), std::string::npos) << error;
  EXPECT_EQ(engine::findClip("../../etc/passwd", &error), nullptr);
  // A different message from the one for an unknown sound: the name itself is refused, not
  // reported as a missing file.
  EXPECT_NE(error.find("bad clip name"), std::string::npos) << error;
}

// A clip's length is read through the same checks as the decoder: regular files of at most
// 64 MiB, an Ogg Vorbis stream's headers checked first. A 7.6 KB music file claiming a 2 GB
// comment had the decoder allocate and fill 2 GB for seconds, and --validate called it fine.
TEST(AudioClips, HostileSoundFilesAreRefusedNamingTheFile) {
  testing_support::TempContent content;
  const std::string sounds = content.root() + "/sounds/";
  std::ifstream music(std::string(TT_TEST_CONTENT_DIR) + "/sounds/music_menu.ogg", std::ios::binary);
  const std::vector<std::uint8_t> ogg((std::istreambuf_iterator<char>(music)), {});
  auto put = [&](const std::string& file, const std::vector<std::uint8_t>& bytes) {
    content.write("sounds/" + file, std::string(bytes.begin(), bytes.end()));
  };
  put("hostile_good.ogg", ogg);
  put("hostile_comment.ogg", testing_support::oggClaimingComment(ogg, 0x7fffffffu, 7644));
  put("hostile_garbage.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
  // Opening a FIFO for reading normally blocks until a writer comes, so a loader that simply
  // opened it would hang here.
  ASSERT_EQ(::mkfifo((sounds + "hostile_fifo.ogg").c_str(), 0644), 0);
  // The link leads to a device that never reaches an end of file; the expected message shows that
  // the target's type is judged, not the link's.
  ASSERT_EQ(::symlink("/dev/zero", (sounds + "hostile_zero.wav").c_str()), 0);
  put("hostile_huge.ogg", {});
  // One byte over the limit: 64 * 1048576 + 1 = 67108865. Resizing gives the file its size without
  // the test writing that much data.
  std::filesystem::resize_file(sounds + "hostile_huge.ogg", (64u << 20) + 1);
  struct Case {
    const char* name;
    const char* says;  // "" when the clip loads
  };
  for (const Case& c : {
           Case{"hostile_good", ""},
           Case{"hostile_comment", "hostile_comment.ogg: not an Ogg Vorbis file of one or two "
                                   "channels (its headers are incomplete or their lengths run"},
           Case{"hostile_garbage", "hostile_garbage.wav: not a PCM WAV file"},
           Case{"hostile_fifo", "hostile_fifo.ogg: not a regular file (a FIFO)"},
           Case{"hostile_zero", "hostile_zero.wav: not a regular file (a character device)"},
           Case{"hostile_huge", "hostile_huge.ogg: larger than 64 MiB"},
       }) {
    SCOPED_TRACE(c.name);
    std::string error;
    engine::AudioClip* clip = engine::findClip(c.name, &error);
    EXPECT_EQ(clip != nullptr, std::string(c.says).empty()) << error;
    // For hostile_good the expected text is empty and find() matches at 0, so that case rests on
    // the check above and on the length below.
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    if (clip) {
      EXPECT_GT(clip->length, 1.0f);
    }
  }
}

}  // namespace
