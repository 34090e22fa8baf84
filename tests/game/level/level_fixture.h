// A LevelManager with every scene reference it uses, three levels with spawn points and ride
// parents, a camera, and a scene source that records which scene was asked for (and when).
#pragma once

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "game/level/level_manager.h"
#include "game/menus/sound_manager.h"
#include "game/services/reward_index.h"
#include "platform/engine/audio.h"
#include "platform/engine/render.h"
#include "platform/engine/ui.h"
#include "tests/game/game_fixture.h"

namespace game_testing {

// Construction only installs the scene source. A test must call build() before it uses lm, ui,
// player, child() or text(), and may set preferences before that so the manager finds them when it
// starts.
class LevelTest : public GameTest {
 protected:
  LevelTest() {
    // Nothing is really loaded: each request is noted and reported as a success, so the objects of
    // the test stay in place. The source belongs to the current engine_, so a test that replaces
    // the engine must install one again if it wants to see loads.
    engine_->setSceneSource([this](int index, engine::Engine& e, std::string*) {
      loads.push_back({index, e.time().realtimeSinceStartup()});
      return true;
    });
  }

  // Needs ui, which is null until build() has made the canvas.
  engine::GameObject* child(const std::string& name) { return ui->createChild(name); }
  engine::Text* text(const std::string& name) { return child(name)->addComponent<engine::Text>(); }

  // Builds the manager; call before the first frame. Levels have spawn points at x = 10 * i.
  void build(std::vector<int> targets = {100, 180, 260}) {
    // The component is added before its references are filled in. That works because build() runs
    // no frame, so they are all set by the manager's first one.
    engine::GameObject* root = make("LevelManager");
    lm = root->addComponent<LevelManager>();
    ui = make("Canvas");
    lm->Canvas = ui;
    lm->PausePanel = child("PausePanel");
    lm->InLoadingPanel = child("InLoadingPanel");
    lm->GameplayPanel = child("GameplayPanel");
    lm->DrivingCanvas = child("DrivingCanvas");
    lm->LevelClearPanel = child("LevelClearPanel");
    lm->LevelFailPanel = child("LevelFailPanel");
    lm->LoadingPanel = child("LoadingPanel");
    lm->TutorialInfoPanel = child("TutorialInfoPanel");
    lm->TapToHomePanel = child("TapToHomePanel");
    lm->TapToRestartPanel = child("TapToRestartPanel");
    lm->CongratulationsPanel = child("CongratulationsPanel");
    lm->rewardPanel = child("rewardPanel");
    lm->DoubleRewardReceivedPanel = child("DoubleRewardReceivedPanel");
    lm->FareRecieved = child("FareRecieved");
    lm->FareDecided = child("FareDecided");
    lm->ControllerButtons = child("ControllerButtons");
    lm->LoadingAd_Panel = child("LoadingAd_Panel");
    lm->LoadingAd_PanelText = text("LoadingAdText");
    lm->pauseBtn = child("PauseButton");
    lm->FirstTimePanels = {child("FirstTime1"), child("FirstTime2")};
    lm->NextButtons = {child("Next1"), child("Next2")};
    lm->currentLevels = {text("LevelNumber1"), text("LevelNumber2")};
    lm->timeTook = text("Clock");
    lm->LC_RewardText = text("RewardText");
    lm->doubleRewardPanelText = text("DoubleRewardText");
    lm->LevelTargetText = text("TargetText");
    lm->CurrentLevelText = text("LevelText");
    lm->DoubleLevelbutton = child("DoubleButton")->addComponent<engine::Button>();
    lm->LevelTargetFillBar = child("Fill")->addComponent<engine::Image>();
    // Starts empty, so whatever fill a test reads later was put there by a payment.
    lm->LevelTargetFillBar->setFillAmount(0);
    lm->BlackFade = child("BlackFade")->addComponent<engine::Image>();
    lm->BlackFade->gameObject().setActive(false);
    lm->SoundAndMusic = make("SoundAndMusic");
    lm->Props = make("Props");
    lm->VehicleAudioRoot = make("VehicleAudio");
    lm->vehicleCam = make("Camera")->addComponent<engine::Camera>();
    // Far from the value of 1 that clearing a level sets, so the change can be seen.
    lm->vehicleCam->farClipPlane = 2000;
    // Hidden in the scene until something shows them.
    for (engine::GameObject* o :
         {lm->CongratulationsPanel, lm->LoadingPanel, lm->FareRecieved, lm->FareDecided,
          lm->DoubleRewardReceivedPanel, lm->LoadingAd_Panel, lm->TutorialInfoPanel})
      o->setActive(false);
    // Hidden at first, so a test can tell that a clear has shown them.
    for (engine::GameObject* o : lm->FirstTimePanels) o->setActive(false);
    player = make("Player");
    lm->Player_Transform = player;
    engine::GameObject* levels = make("Levels");
    // One level is made for each target. Levels, LevelsSpawnPoints, LevelsRidesParent and
    // LevelsFareTarget run in parallel, so the same index must mean the same level in all four.
    for (std::size_t i = 0; i < targets.size(); ++i) {
      engine::GameObject* level = levels->createChild("Level_" + std::to_string(i + 1));
      engine::GameObject* spawn = level->createChild("SpawnPoint");
      // Each level gets its own x, 10 for the first and 20 for the second, so the player's
      // position tells which spawn point was used.
      spawn->transform().setPosition({10.0f * static_cast<float>(i + 1), 0.5f, 0});
      spawn->transform().setEulerAngles({0, 90, 0});
      lm->Levels.push_back(level);
      lm->LevelsSpawnPoints.push_back(spawn);
      lm->LevelsRidesParent.push_back(level->createChild("Rides"));
    }
    // Moved only now because the loop above still reads the size of targets.
    lm->LevelsFareTarget = std::move(targets);
  }

  // A sound manager whose effect i is the clip "effect<i>".
  SoundManager* soundManager() {
    // Not part of build(), so tests that do not call this run without a sound manager. The clips
    // are registered in index order, which lets a played name such as "effect3" be traced back to
    // index 3.
    engine::GameObject* obj = make("SoundManager");
    auto* sm = obj->addComponent<SoundManager>();
    sm->sceneAudioSource = obj->addComponent<engine::AudioSource>();
    for (int i = 0; i < 8; ++i)
      sm->audioClips.push_back(engine::registerClip("effect" + std::to_string(i), 0.1f));
    return sm;
  }

  // Index of the level object that is shown (1-based); 0 when none, -1 when several.
  int shownLevel() const {
    // Looks at each level's own flag, so a hidden parent makes no difference. Counting from 1
    // leaves 0 free to mean that none was found yet, which is also how a second shown level is
    // noticed.
    int found = 0;
    for (std::size_t i = 0; i < lm->Levels.size(); ++i) {
      if (!lm->Levels[i]->activeSelf()) continue;
      if (found) return -1;
      found = static_cast<int>(i + 1);
    }
    return found;
  }

  // Names come in the order of the audio history, with repeats kept; the base fixture empties that
  // history before each test.
  std::vector<std::string> effectsPlayed() const {
    std::vector<std::string> out;
    for (const auto& e : engine::audioHistory()) out.push_back(e.clip);
    return out;
  }

  // These objects belong to engine_. After a test replaces the engine, the pointers must not be
  // used until build() has set them again.
  LevelManager* lm = nullptr;
  engine::GameObject* ui = nullptr;
  engine::GameObject* player = nullptr;
  std::vector<std::pair<int, double>> loads;  // scene index, real time of the request
};

}  // namespace game_testing
