// `print audio`: what played, oldest first, with pitch, volume and rise, the tails still falling
// to silence (a crossfade's old music) with their gain now, and the listener volume.
// `print audio last` gives only the latest play.
#include <nlohmann/json.hpp>

#include "platform/engine/audio.h"
#include "platform/engine/session.h"

namespace engine {
namespace {

nlohmann::json eventJson(const AudioEvent& e) {
  nlohmann::json j = {{"time", e.time},   {"source", e.source}, {"clip", e.clip},
                      {"pitch", e.pitch}, {"volume", e.volume}, {"one_shot", e.oneShot}};
  if (e.fadeIn > 0) j["fade_in"] = e.fadeIn;  // only music rises
  return j;
}

SessionExtension gAudio([](ScriptSession& session) {
  session.addPrintHook("audio", [](ScriptSession&, const ScriptLine& l) {
    bool lastOnly = l.words.size() == 3;  // the session let only "last" through
    nlohmann::json j;
    j["listener_volume"] = AudioListener::volume();
    const auto& h = audioHistory();
    j["count"] = h.size();
    nlohmann::json fading = nlohmann::json::array();
    double t = audioClock();
    for (const AudioTail& a : audioTails())
      fading.push_back({{"source", a.source},
                        {"clip", a.clip ? a.clip->name : std::string()},
                        {"gain", a.gain(t)},
                        {"volume", a.volume * a.gain(t)}});
    j["fading"] = fading;
    if (lastOnly) {
      j["last"] = h.empty() ? nlohmann::json(nullptr) : eventJson(h.back());
    } else {
      nlohmann::json plays = nlohmann::json::array();
      for (const auto& e : h) plays.push_back(eventJson(e));
      j["plays"] = plays;
    }
    return j;
  }, {"last"});
});

}  // namespace
}  // namespace engine
