// The on-screen driving controls of the vehicle package's control mode: arrow buttons (mode 0:
// left and right at the bottom left, brake and throttle at the bottom right), or a steering
// wheel dragged round its centre with the mouse or a finger (mode 2: the wheel at the bottom
// left, the pedals at the bottom right). Several fingers work at once.
//
// They are drawn by the front end over the UI while the scene's driving controls are shown.
#pragma once

#include <map>

#include "platform/desktop/input/input_map.h"
#include "platform/engine/ui.h"

namespace desktop {

class UiRenderer;

struct ControlsLayout {
  engine::Rect left, right, brake, throttle, wheel;
};

// Where the controls sit on a screen of `w` x `h` pixels (origin bottom-left).
ControlsLayout layoutControls(float w, float h, int mode);

class OnScreenControls {
 public:
  // A pointer went down at `p`; true when it landed on a control (which then owns it).
  bool pointerDown(int id, engine::Vec2 p, float w, float h, int mode);
  void pointerMove(int id, engine::Vec2 p);
  void pointerUp(int id);
  // Lets go of everything (the controls were hidden).
  void releaseAll();
  void setMode(int mode) { mode_ = mode; }
  void update(float dt) { wheel_.update(dt); }
  DriveInputs inputs() const;
  bool owns(int id) const { return pointers_.count(id) > 0; }
  const SteeringWheel& wheel() const { return wheel_; }

  void draw(UiRenderer& ui, int mode) const;

 private:
  enum class Part { Left, Right, Brake, Throttle, Wheel };
  std::map<int, Part> pointers_;
  ControlsLayout layout_{};
  int mode_ = 0;
  SteeringWheel wheel_;
};

}  // namespace desktop
