// Counts its own label up from 0 to the number the label showed (GetNumber reads it and shows
// "0"), at 1000 x speed units per second of real time. Counting never takes more than 3.5 s of
// game time in total over the component's life; after that every count jumps to its end.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/registry.h"

namespace engine {
class Text;
}

class NumberCountAnimation : public engine::Component {
 public:
  static constexpr const char* kTypeName = "NumberCountAnimation";

  // The number to count to.
  float originalValue = 0;
  // The number shown now.
  float targetValue = 0;
  bool actNow = false;
  // Set by the scene to stop the component for good.
  bool endedAnimation = false;
  float speed = 0.05f;
  // Game seconds spent counting, never reset.
  float TimePassed = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void Count();
  // Reads the label as the number to count to and shows "0". A label that is not a number is
  // left as it is (with a warning), and so is originalValue.
  void GetNumber();

  static void reflect(engine::TypeBuilder<NumberCountAnimation>& t);

 private:
  engine::Text* text = nullptr;
};
