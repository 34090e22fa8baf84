// The horn: each press restarts the clip with a fresh pitch in [0.9, 1.0], so repeated honks
// do not sound mechanical.
#pragma once

#include "platform/engine/component.h"

namespace engine {
class AudioSource;
}

class HornSound : public engine::Component {
 public:
  static constexpr const char* kTypeName = "HornSound";

  engine::AudioSource* HornAudioSource = nullptr;

  HornSound();
  void PlayHorn();
};
