// Building the shipped gameplay scene from its files beside a bare parse of the same files:
//   SceneBuild   buildSceneFile("scenes/gameplay.json"): parse, includes, objects, fields,
//                every level file read (as --validate builds it);
//   SceneBuildOneLevel  the same with only classic level 1's file read, as the game loads it;
//   SceneBareParse/0  the engine's own JSON parse of the scene file and every file it includes
//                (each once), and nothing else: the floor a build cannot go under;
//   SceneBareParse/1  the same for the files SceneBuildOneLevel reads.
//   build/release/bench/tt_bench --benchmark_filter=Scene
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/engine/assets.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_file.h"

namespace {

void collectIncludes(const nlohmann::json& j, std::set<std::string>* out) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "include" && it->is_string()) out->insert(it->get<std::string>());
      collectIncludes(*it, out);
    }
  } else if (j.is_array()) {
    for (const auto& v : j) collectIncludes(v, out);
  }
}

const std::string kScene = "scenes/gameplay.json";

// What the game reads for classic level 1: every include but the other levels' files.
bool onlyLevel1(const std::string& inc) {
  return inc.rfind("levels/", 0) != 0 || inc == "levels/classic_1.json";
}

// The scene file and the files it includes, as absolute paths (includes of includes too), or
// only those `keep` lets in.
std::vector<std::string> filesOfScene(bool (*keep)(const std::string&) = nullptr) {
  std::vector<std::string> files{std::string(TT_BENCH_CONTENT_DIR) + "/" + kScene};
  std::set<std::string> seen;
  for (std::size_t i = 0; i < files.size(); ++i) {
    nlohmann::json doc;
    std::string err;
    if (!engine::parseJsonFile(files[i], &doc, &err)) continue;
    std::set<std::string> inc;
    collectIncludes(doc, &inc);
    for (const std::string& p : inc)
      if ((!keep || keep(p)) && seen.insert(p).second)
        files.push_back(std::string(TT_BENCH_CONTENT_DIR) + "/" + p);
  }
  return files;
}

void BM_SceneBuild(benchmark::State& state) {
  engine::log::setStderrEnabled(false);
  engine::setContentRoot(TT_BENCH_CONTENT_DIR);
  for (auto _ : state) {
    engine::LoadedScene scene = engine::buildSceneFile(kScene, nullptr);
    if (!scene.ok()) {
      state.SkipWithError(scene.errors.front().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(scene.roots.data());
  }
}
BENCHMARK(BM_SceneBuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SceneBuildOneLevel(benchmark::State& state) {
  engine::log::setStderrEnabled(false);
  engine::setContentRoot(TT_BENCH_CONTENT_DIR);
  for (auto _ : state) {
    engine::LoadedScene scene = engine::buildSceneFile(kScene, nullptr, onlyLevel1);
    if (!scene.ok()) {
      state.SkipWithError(scene.errors.front().message.c_str());
      break;
    }
    benchmark::DoNotOptimize(scene.roots.data());
  }
}
BENCHMARK(BM_SceneBuildOneLevel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SceneBareParse(benchmark::State& state) {
  std::vector<std::string> files = filesOfScene(state.range(0) ? onlyLevel1 : nullptr);
  for (auto _ : state) {
    for (const std::string& f : files) {
      nlohmann::json doc;
      std::string err;
      engine::parseJsonFile(f, &doc, &err);
      benchmark::DoNotOptimize(doc);
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
}
// Arg 0: every file the scene names; 1: the files SceneBuildOneLevel reads.
BENCHMARK(BM_SceneBareParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
