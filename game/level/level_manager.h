// The gameplay scene's level controller: builds the chosen level of the chosen mode, runs the
// level clock and the pause / resume / home / restart controls, counts the day's takings against
// the level's target, and clears, fails, skips or moves on to the next level.
//
// One per gameplay scene, reached through LevelManager::instance. Rides (game/rides) switch the
// scene objects it holds and pay their fares into RecivePaymentAndCheckTarget.
//
// Delays: the start-up calls and the routines (loadScene, showInterstitialAd, ShoWClearPanel,
// loadSceneOnNext, LoadNextLevel) run on real time, so they go on while the game is paused; the
// fill-bar and pop-up tweens run on game time.
#pragma once

#include <string>
#include <vector>

#include "game/core/keys.h"
#include "platform/engine/component.h"
#include "platform/engine/registry.h"
#include "platform/engine/routine.h"

namespace engine {
class Button;
class Camera;
class GameObject;
class Image;
class Text;
}  // namespace engine
namespace vehicle {
class VehicleController;
}
class LeftRightMove;

class LevelManager : public engine::Component {
 public:
  static constexpr const char* kTypeName = "LevelManager";

  static inline std::string _COINS_PP = keys::kCoins;
  static inline std::string _CURRENT_LEVEL_PP = keys::kCurrentLevel;
  static inline std::string _UNLOCKED_LEVELS_PP = keys::kUnlockedLevels;
  static inline std::string _CURRENT_TIME_LEVEL_PP = keys::kCurrentTimeLevel;
  static inline std::string _UNLOCKED_TIME_LEVELS_PP = keys::kTimeUnlockedLevels;
  // The gameplay's own first-time flag, not the main menu's "FirstTime".
  static inline std::string _FIRST_TIME_PP = keys::kFirstTimeGameplay;
  static inline LevelManager* instance = nullptr;

  // --- Per-level tables of the mode being played, indexed by level number - 1 -------------
  // Filled at start-up from the mode's own tables below (a scene may also set them directly,
  // leaving the mode tables empty).
  std::vector<engine::GameObject*> Levels;
  std::vector<engine::GameObject*> LevelsSpawnPoints;
  std::vector<engine::GameObject*> LevelsRidesParent;
  std::vector<int> LevelsFareTarget;

  // The two modes keep separate level lists; the scene fills both sets.
  std::vector<engine::GameObject*> ClassicLevels;
  std::vector<engine::GameObject*> ClassicLevelsSpawnPoints;
  std::vector<engine::GameObject*> ClassicLevelsRidesParent;
  std::vector<int> ClassicLevelsFareTarget;
  std::vector<engine::GameObject*> TimeLevels;
  std::vector<engine::GameObject*> TimeLevelsSpawnPoints;
  std::vector<engine::GameObject*> TimeLevelsRidesParent;
  std::vector<int> TimeLevelsFareTarget;

  // --- Scene references ------------------------------------------------------------------
  std::vector<engine::GameObject*> FirstTimePanels;
  std::vector<engine::GameObject*> NextButtons;
  std::vector<engine::Text*> currentLevels;
  engine::GameObject* TapToRestartPanel = nullptr;
  engine::GameObject* TapToHomePanel = nullptr;
  engine::GameObject* DoubleRewardReceivedPanel = nullptr;
  engine::GameObject* CongratulationsPanel = nullptr;
  engine::GameObject* LevelClearPanel = nullptr;
  engine::GameObject* GameplayPanel = nullptr;
  engine::GameObject* LevelFailPanel = nullptr;
  engine::GameObject* LoadingPanel = nullptr;
  engine::GameObject* PausePanel = nullptr;
  engine::GameObject* InLoadingPanel = nullptr;
  engine::GameObject* rewardPanel = nullptr;
  engine::GameObject* DrivingCanvas = nullptr;
  engine::GameObject* Canvas = nullptr;
  engine::GameObject* SoundAndMusic = nullptr;
  engine::GameObject* ControllerButtons = nullptr;
  engine::GameObject* Props = nullptr;
  engine::GameObject* FareDecided = nullptr;
  engine::GameObject* FareRecieved = nullptr;
  // Filled by the vehicle when it creates its audio sources; may stay unset.
  engine::GameObject* VehicleAudioRoot = nullptr;
  engine::GameObject* TutorialInfoPanel = nullptr;
  engine::Text* timeTook = nullptr;
  engine::Text* LC_RewardText = nullptr;
  engine::Text* doubleRewardPanelText = nullptr;
  engine::Text* LevelTargetText = nullptr;
  engine::Text* CurrentLevelText = nullptr;
  engine::Button* DoubleLevelbutton = nullptr;
  engine::GameObject* Player_Transform = nullptr;
  engine::GameObject* pauseBtn = nullptr;
  engine::Image* LevelTargetFillBar = nullptr;
  engine::Image* BlackFade = nullptr;
  vehicle::VehicleController* PlayerController = nullptr;
  LeftRightMove* DollarLeftRightMove = nullptr;
  engine::Camera* vehicleCam = nullptr;
  engine::GameObject* LoadingAd_Panel = nullptr;
  engine::Text* LoadingAd_PanelText = nullptr;

  // --- State -----------------------------------------------------------------------------
  int CurrentLevel = 1;
  float timeTookFloat = 0;
  int TodaysPayments = 0;
  bool canClear = false;
  bool canFail = false;

  LevelManager();
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  // --- Set-up and play control -------------------------------------------------------------
  void SetLevel();
  void DisablePausePanel();
  void StartGame();
  void DisableTutorialInfoPanel();
  void EnableGameplayPanel();
  void BlackFade_In_and_Out();
  void BlackFade_Out();
  void DisableBlackFAdeImage();
  void Pause();
  void Resume();
  void Home();
  void Restart();
  void _OnCustomRate();
  engine::Routine loadScene(int index);
  engine::Routine showInterstitialAd();

  // --- Takings and outcome -----------------------------------------------------------------
  // Adds a fare; true once the takings have reached the level's target.
  bool RecivePaymentAndCheckTarget(int a);
  void DisbaleDollarAnimation();
  void DisableFareDecidedText();
  void LevelClear();
  engine::Routine ShoWClearPanel();
  void LevelFailed();
  // Saturates at the int range: a balance never wraps round.
  void GiveCoins(int amount);
  void Get2XReward();
  void _Get2XReward();
  void SkipLevel();
  void _SkipLevel();
  void UnlockNextLevel();
  void NextLevel();
  engine::Routine loadSceneOnNext();
  engine::Routine LoadNextLevel();

  // The level table size of the mode being played (0 when the scene has no tables).
  int levelCount() const;
  // Target of the current level; 0 when the table has no entry for it.
  int currentTarget() const;
  // "Mode" as stored (1 classic, 2 time; anything else builds nothing and stores nothing).
  static int storedMode();

  static void reflect(engine::TypeBuilder<LevelManager>& t);

 private:
  void selectModeTables();
  void setVehicleAudio(bool shown);
  // Stores `level` as the mode's level to play next ("CurrentLevel" or "CurrentTimeLevel").
  void storeLevelToPlay(int level);
};
