// 3D models: any bytes as a .glb; when they parse, the model is posed with every clip.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/engine/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Model m;
  std::string error;
  if (!engine::parseModel(data, size, &m, &error)) return 0;
  engine::Pose pose = engine::restPose(m);
  for (const auto& c : m.clips) {
    engine::sampleClip(m, c, c.duration * 0.5f, true, pose);
    (void)engine::jointMatrices(m, engine::nodeTransforms(m, pose));
  }
  return 0;
}
