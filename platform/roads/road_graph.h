// The roads of the town as data: a graph of junctions (nodes) joined by roads (edges), each
// road a centre line with a width and lanes in one or both directions. Loaded from
// content/world/roads.json (format in platform/roads/README.md); the minimap, the autopilot and
// the content checks read it.
//
// Everything is on the ground plane: heights are kept but distances are measured over the
// ground (x, z).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/engine/scene_file.h"

namespace roads {

using engine::Vec3;

struct Node {
  Vec3 position;
  std::vector<int> edges;  // every edge that starts or ends here
};

struct Edge {
  std::string name;
  std::string kind;  // "street", "ring", "farm"...: free text for the reader
  int from = 0, to = 0;
  float width = 8;
  int lanesForward = 1;   // lanes driven from `from` to `to`
  int lanesBackward = 1;  // lanes driven from `to` to `from`; 0 for a one-way road
  // The centre line from the `from` node to the `to` node, both included.
  std::vector<Vec3> line;
  float length = 0;  // along the centre line, over the ground
  bool oneWay() const { return lanesBackward == 0; }
};

// A point on a road's centre line.
struct RoadPoint {
  int edge = -1;       // -1: the graph has no roads
  float along = 0;     // metres from the edge's `from` node along its centre line
  Vec3 position;       // the point on the centre line
  Vec3 direction;      // unit direction of the centre line there (from -> to)
  float distance = 0;  // over the ground from the query point to `position`
  // Whether the query point lies on the road's surface (within half its width), plus `margin`.
  bool within(float halfWidth, float margin = 0) const { return distance <= halfWidth + margin; }
};

struct PathOptions {
  // Follow the centre of the first lane in the direction of travel rather than the road's
  // centre line.
  bool followLane = false;
};

struct RoadPath {
  bool found = false;
  std::vector<Vec3> points;  // from the start's road point to the goal's road point
  std::vector<int> edges;    // edges driven, in order (an edge twice when the path turns back)
  float length = 0;          // of `points`, over the ground
};

class RoadGraph {
 public:
  // Where the shipped graph lives, relative to the content root.
  static constexpr const char* kShippedFile = "world/roads.json";
  // The top-level key of the file.
  static constexpr const char* kTopKey = "roads";

  // Reads a roads file (relative to the content root, or absolute). On any error returns
  // nothing and appends every problem found, each naming the file and the JSON key.
  static std::optional<RoadGraph> load(const std::string& path,
                                       std::vector<engine::SceneError>* errors);
  // Builds from a parsed document; `file` names it in the errors.
  static std::optional<RoadGraph> fromJson(const nlohmann::json& doc, const std::string& file,
                                           std::vector<engine::SceneError>* errors);
  // The shipped graph of the current content root, loaded on first use (nullptr, with one
  // logged error, when it cannot be read). Reloaded when the content root changes.
  static const RoadGraph* shipped();

  const std::vector<Node>& nodes() const { return nodes_; }
  const std::vector<Edge>& edges() const { return edges_; }
  // "left" or "right": the side of the road traffic keeps to.
  bool drivesOnLeft() const { return drivesOnLeft_; }

  // The nearest point on any road's centre line (over the ground).
  RoadPoint nearest(Vec3 p) const;
  // Whether p lies on a road's surface, `margin` metres beside its edge included.
  bool onRoad(Vec3 p, float margin = 0) const;
  // Point and direction at `along` metres of edge `e` (clamped to the edge).
  RoadPoint pointAt(int e, float along) const;

  // The centre line of lane `lane` (0 = nearest the road's middle) of edge `e`, in the
  // direction of travel: forward (from -> to) or backward (to -> from). Empty when the edge
  // has no such lane.
  std::vector<Vec3> laneLine(int e, bool forward, int lane = 0) const;
  // Signed offset of that lane's centre from the centre line, to the right of travel (metres).
  float laneOffset(int e, bool forward, int lane = 0) const;

  // The shortest drive along the roads from the road point nearest `from` to the one nearest
  // `to`, keeping to one-way roads' direction. Not found when no road connects them.
  RoadPath shortestPath(Vec3 from, Vec3 to, PathOptions options = {}) const;
  // Between two road points (as `nearest` returns them).
  RoadPath shortestPath(const RoadPoint& from, const RoadPoint& to, PathOptions options = {}) const;
  // The same into `out` (its lists emptied first), reusing its room and the graph's own working
  // lists: a caller that asks every frame allocates nothing once the lists have grown. The
  // working lists make this not safe to call from two threads at once.
  void shortestPathInto(Vec3 from, Vec3 to, PathOptions options, RoadPath& out) const;
  void shortestPathInto(const RoadPoint& from, const RoadPoint& to, PathOptions options,
                        RoadPath& out) const;

  // Total length of all roads.
  float totalLength() const;

 private:
  std::vector<Node> nodes_;
  std::vector<Edge> edges_;
  bool drivesOnLeft_ = true;
  // Working lists of shortestPathInto, kept between calls.
  struct Scratch {
    std::vector<float> dist;
    std::vector<int> viaEdge, prevNode, chain;
    std::vector<char> viaForward, seedForward;
    std::vector<std::pair<float, int>> open;  // a heap, as std::priority_queue keeps it
    std::vector<Vec3> cut, piece, lane;
  };
  mutable Scratch scratch_;
};

// Length of a polyline over the ground.
float groundLength(const std::vector<Vec3>& line);
// Distance over the ground.
float groundDistance(Vec3 a, Vec3 b);
// Registers the content check for roads files with `tuktuk --validate` (also done by a static
// initialiser of this module).
void installValidator();

}  // namespace roads
