/*
 * Reads a road network from JSON and answers questions about it on the ground plane: the nearest
 * road point, whether a spot lies on a road, where a lane runs and the shortest drivable route.
 * fromJson() checks the whole document first and links the edges to their nodes only when nothing
 * was wrong, so the queries can index without checking again. Positions on a road are given as an
 * edge and a distance along its centre line, measured without height, which is also how edge
 * lengths are measured. Route queries run Dijkstra over the nodes, then cut and join pieces of the
 * edges' lines, reusing the working arrays in scratch_ from call to call. A static object
 * registers a validator that loads the same data and also checks that the network is connected.
 */
#include "platform/roads/road_graph.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/engine/assets.h"

namespace roads {

using Json = nlohmann::json;

// Height is ignored: a ramp counts by its horizontal run, so a climb of 3 over a run of 4 measures
// 4, not 5.
float groundDistance(Vec3 a, Vec3 b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// An empty line or a single point measures 0.
float groundLength(const std::vector<Vec3>& line) {
  float s = 0;
  for (std::size_t i = 1; i < line.size(); ++i) s += groundDistance(line[i - 1], line[i]);
  return s;
}

namespace {

// The same cap serves for nodes, for edges and for the inner points of one edge.
constexpr int kMaxNodes = 100000;
constexpr int kMaxLanes = 8;
// Applies to each of x, y and z, on both sides of zero.
constexpr float kMaxCoordinate = 100000;

Vec3 groundDir(Vec3 a, Vec3 b) {
  // The height is dropped before normalizing, so a steep segment still gives a full unit step over
  // the ground.
  Vec3 d{b.x - a.x, 0, b.z - a.z};
  return d.normalized();
}

// To the right of travel along d, seen from above (+Z forward, +X right).
Vec3 rightOf(Vec3 d) {
  // Travel along +Z (0, 0, 1) gives (1, 0, 0), which is +X; travel along +X gives (0, 0, -1).
  return {d.z, 0, -d.x};
}

// The line moved sideways by `offset` metres to the right of its direction (mitred corners).
void offsetLineInto(const std::vector<Vec3>& line, float offset, std::vector<Vec3>& out) {
  // `out` must not be the same vector as `line`, since it is emptied before the line is read.
  out.clear();
  if (offset == 0 || line.size() < 2) {
    out.assign(line.begin(), line.end());
    return;
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    // An end point has one neighbouring segment, which serves as both the incoming and the
    // outgoing direction, so the ends move straight sideways.
    Vec3 dIn = i > 0 ? groundDir(line[i - 1], line[i]) : groundDir(line[0], line[1]);
    Vec3 dOut = i + 1 < line.size() ? groundDir(line[i], line[i + 1]) : dIn;
    Vec3 nIn = rightOf(dIn), nOut = rightOf(dOut);
    Vec3 n = (nIn + nOut).normalized();
    // `n` points along the bisector of the corner, so the point must move further than `offset` to
    // keep both sides at that distance. At a right-angle turn c is about 0.707, and an offset of 2
    // becomes about 2.83. At c of 0.25 or less, a turn of roughly 151 degrees or more, the plain
    // offset is used, so a corner moves less than four times the offset.
    float c = engine::dot(n, nIn);
    float k = c > 0.25f ? offset / c : offset;  // sharp corners: no long spikes
    out.push_back(line[i] + n * k);
  }
}

std::vector<Vec3> offsetLine(const std::vector<Vec3>& line, float offset) {
  std::vector<Vec3> out;
  out.reserve(line.size());
  offsetLineInto(line, offset, out);
  return out;
}

// The part of a line between two distances along it; a1 < a0 gives it reversed.
// Into `clean`, with `out` as working room (both emptied first).
void subLineInto(const std::vector<Vec3>& line, float a0, float a1, std::vector<Vec3>& out,
                 std::vector<Vec3>& clean) {
  // Cutting from 15 to 5 on a line with vertices at 0, 10 and 20 works on the range 5 to 15: the
  // first segment gives the points at 5 and 10, the second the point at 15 and stops, and the
  // reversal at the end yields 15, 10, 5.
  bool rev = a1 < a0;
  float lo = std::min(a0, a1), hi = std::max(a0, a1);
  out.clear();
  float s = 0;
  // Reads the running distance `s` by reference, so it has to be called before `s` moves on to the
  // next segment. A segment of no length gives its start point.
  auto at = [&](std::size_t i, float along) {
    float seg = groundDistance(line[i], line[i + 1]);
    float t = seg > 0 ? (along - s) / seg : 0;
    return engine::lerp(line[i], line[i + 1], engine::clamp01(t));
  };
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    float seg = groundDistance(line[i], line[i + 1]);
    float e = s + seg;
    if (e >= lo && s <= hi) {
      if (out.empty()) out.push_back(at(i, std::max(lo, s)));
      if (e <= hi) {
        out.push_back(line[i + 1]);
      } else {
        out.push_back(at(i, hi));
        break;
      }
    }
    s = e;
  }
  if (out.empty() && !line.empty()) out.push_back(line.front());
  if (out.size() == 1) out.push_back(out.front());
  // Drop repeats where the cut fell on a vertex.
  clean.clear();
  for (const Vec3& p : out)
    if (clean.empty() || groundDistance(clean.back(), p) > 1e-4f) clean.push_back(p);
  // A cut of no length, such as a0 equal to a1, has shrunk to one point by now. Doubling it keeps
  // at least two points in the result unless the line itself was empty.
  if (clean.size() == 1) clean.push_back(clean.front());
  // Reversed into the order of travel, so that a later sideways offset falls on the right of
  // someone driving the piece.
  if (rev) std::reverse(clean.begin(), clean.end());
}

// Pieces that meet at a junction share its point, which is kept once. Lane-shifted pieces may end
// apart there; both points then stay and a straight link joins the lanes.
void appendLine(std::vector<Vec3>& out, const std::vector<Vec3>& piece) {
  for (const Vec3& p : piece)
    if (out.empty() || groundDistance(out.back(), p) > 1e-4f) out.push_back(p);
}

// Collects problems without stopping at the first: `ok` stays false once anything failed, even
// when the caller passed no error list.
struct Reader {
  std::string file;
  std::vector<engine::SceneError>* errors;
  bool ok = true;
  void fail(const std::string& path, const std::string& msg) {
    ok = false;
    if (errors) errors->push_back({file, path, msg});
  }
  bool vec3(const Json& j, const std::string& path, Vec3* out) {
    if (!j.is_array() || j.size() != 3) {
      fail(path, "expected [x, y, z]");
      return false;
    }
    // Gathered here first, so `*out` keeps its old value unless all three numbers are good.
    float v[3];
    for (int i = 0; i < 3; ++i) {
      if (!j[i].is_number()) {
        fail(path + "/" + std::to_string(i), "expected a number");
        return false;
      }
      double d = j[i].get<double>();
      // Checked as a double, before the narrowing to float could lose an overlarge value.
      if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate) {
        fail(path + "/" + std::to_string(i), "coordinate out of range");
        return false;
      }
      v[i] = static_cast<float>(d);
    }
    *out = {v[0], v[1], v[2]};
    return true;
  }
};

}  // namespace

// Problems with the overall shape end the read at once, while those in single nodes and edges are
// collected so that one run reports them together. Any problem at all means no graph is returned.
std::optional<RoadGraph> RoadGraph::fromJson(const Json& doc, const std::string& file,
                                             std::vector<engine::SceneError>* errors) {
  Reader r{file, errors};
  if (!doc.is_object() || !doc.contains(kTopKey) || !doc[kTopKey].is_object()) {
    r.fail("/roads", "expected an object with \"nodes\" and \"edges\"");
    return std::nullopt;
  }
  const Json& g = doc[kTopKey];
  RoadGraph out;
  if (g.contains("drivesOn")) {
    const Json& side = g["drivesOn"];
    // Comparing the JSON value itself also sends a number or null to the error branch. A missing
    // key keeps the default side.
    if (side == "left") {
      out.drivesOnLeft_ = true;
    } else if (side == "right") {
      out.drivesOnLeft_ = false;
    } else {
      r.fail("/roads/drivesOn", "expected \"left\" or \"right\"");
    }
  }
  if (!g.contains("nodes") || !g["nodes"].is_array()) {
    r.fail("/roads/nodes", "expected an array of nodes");
    return std::nullopt;
  }
  if (!g.contains("edges") || !g["edges"].is_array()) {
    r.fail("/roads/edges", "expected an array of edges");
    return std::nullopt;
  }
  const Json& nodes = g["nodes"];
  if (nodes.size() > static_cast<std::size_t>(kMaxNodes)) {
    r.fail("/roads/nodes", "more than " + std::to_string(kMaxNodes) + " nodes");
    return std::nullopt;
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    std::string p = "/roads/nodes/" + std::to_string(i);
    Node n;
    if (!nodes[i].is_object() || !nodes[i].contains("position")) {
      r.fail(p + "/position", "missing");
      // A broken node still takes its place, so the indices in the edges and in later messages
      // keep matching the document.
      out.nodes_.push_back(n);
      continue;
    }
    r.vec3(nodes[i]["position"], p + "/position", &n.position);
    out.nodes_.push_back(n);
  }
  const Json& edges = g["edges"];
  if (edges.size() > static_cast<std::size_t>(kMaxNodes)) {
    r.fail("/roads/edges", "more than " + std::to_string(kMaxNodes) + " edges");
    return std::nullopt;
  }
  const int nodeCount = static_cast<int>(out.nodes_.size());
  for (std::size_t i = 0; i < edges.size(); ++i) {
    std::string p = "/roads/edges/" + std::to_string(i);
    const Json& ej = edges[i];
    if (!ej.is_object()) {
      r.fail(p, "expected an object");
      continue;
    }
    Edge e;
    // `good` covers this edge alone and stops it being built. A bad name or kind leaves it true,
    // so the geometry is still checked, but the reader's own flag refuses the graph in the end.
    bool good = true;
    auto nodeRef = [&](const char* key, int* dst) {
      if (!ej.contains(key) || !ej[key].is_number_integer()) {
        r.fail(p + "/" + key, "expected a node index");
        good = false;
        return;
      }
      // Read as a wide integer and range-checked before the cast, so a huge index cannot wrap
      // round to a valid one.
      long long v = ej[key].get<long long>();
      if (v < 0 || v >= nodeCount) {
        r.fail(p + "/" + key, "node " + std::to_string(v) + " does not exist (" +
                                  std::to_string(nodeCount) + " nodes)");
        good = false;
        return;
      }
      *dst = static_cast<int>(v);
    };
    nodeRef("from", &e.from);
    nodeRef("to", &e.to);
    if (ej.contains("name")) {
      if (ej["name"].is_string()) e.name = ej["name"].get<std::string>();
      else r.fail(p + "/name", "expected a text");
    }
    // Covers an empty name as well as a missing one; the fourth edge becomes "edge 3".
    if (e.name.empty()) e.name = "edge " + std::to_string(i);
    if (ej.contains("kind")) {
      if (ej["kind"].is_string()) e.kind = ej["kind"].get<std::string>();
      else r.fail(p + "/kind", "expected a text");
    }
    if (ej.contains("width")) {
      const Json& w = ej["width"];
      if (!w.is_number() || !std::isfinite(w.get<double>()) || w.get<double>() <= 0 ||
          w.get<double>() > 100) {
        r.fail(p + "/width", "expected a width in metres above 0 and at most 100");
        good = false;
      } else {
        e.width = w.get<float>();
      }
    }
    auto lanes = [&](const char* key, int* dst) {
      // A missing key keeps the count the edge starts with.
      if (!ej.contains(key)) return;
      const Json& v = ej[key];
      if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > kMaxLanes) {
        r.fail(p + "/" + key, "expected a lane count from 0 to " + std::to_string(kMaxLanes));
        good = false;
        return;
      }
      *dst = static_cast<int>(v.get<long long>());
    };
    lanes("lanesForward", &e.lanesForward);
    lanes("lanesBackward", &e.lanesBackward);
    // With no lane either way, no route could use the edge. Asking `good` first avoids a second
    // message about an edge already refused.
    if (good && e.lanesForward + e.lanesBackward == 0) {
      r.fail(p, "a road needs at least one lane");
      good = false;
    }
    std::vector<Vec3> inner;
    if (ej.contains("points")) {
      const Json& pts = ej["points"];
      if (!pts.is_array() || pts.size() > static_cast<std::size_t>(kMaxNodes)) {
        r.fail(p + "/points", "expected an array of [x, y, z]");
        good = false;
      } else {
        for (std::size_t k = 0; k < pts.size(); ++k) {
          Vec3 v;
          if (r.vec3(pts[k], p + "/points/" + std::to_string(k), &v)) inner.push_back(v);
          else good = false;
        }
      }
    }
    // Past this point both node indices are in range, which the lookups below rely on.
    if (!good) continue;
    // The two nodes are part of the line, so it has at least two points. The queries count on that
    // when they walk its segments.
    e.line.push_back(out.nodes_[e.from].position);
    for (const Vec3& v : inner) e.line.push_back(v);
    e.line.push_back(out.nodes_[e.to].position);
    e.length = groundLength(e.line);
    // Measured over the ground, so a purely vertical road is refused, as is a loop from a node to
    // itself without inner points. A loop with points that lead away and back is accepted.
    if (e.length < 0.01f) {
      r.fail(p, "a road of no length (from node " + std::to_string(e.from) + " to node " +
                    std::to_string(e.to) + ")");
      continue;
    }
    out.edges_.push_back(std::move(e));
  }
  // Skipped edges would have shifted the indices of those after them, so a partly read graph is
  // never handed out.
  if (!r.ok) return std::nullopt;
  // Done last, when edge indices are final. A loop is listed once at its node; the route search
  // tries both directions of each listed edge anyway.
  for (std::size_t i = 0; i < out.edges_.size(); ++i) {
    out.nodes_[out.edges_[i].from].edges.push_back(static_cast<int>(i));
    if (out.edges_[i].to != out.edges_[i].from)
      out.nodes_[out.edges_[i].to].edges.push_back(static_cast<int>(i));
  }
  return out;
}

std::optional<RoadGraph> RoadGraph::load(const std::string& path,
                                         std::vector<engine::SceneError>* errors) {
  // A path starting with '/' is taken as it stands; others are looked up below the content root.
  // Errors carry the path as the caller gave it.
  std::string abs = !path.empty() && path[0] == '/' ? path : engine::contentRoot() + "/" + path;
  Json doc;
  std::string err;
  if (!engine::parseJsonFile(abs, &doc, &err)) {
    if (errors) errors->push_back({path, "", err});
    return std::nullopt;
  }
  return fromJson(doc, path, errors);
}

// Loads on first use and again when the content root differs from the one last loaded. A failure
// is remembered too, so it is logged once for that root and not at each call. The graph is
// replaced in place on a reload, so callers must not hold on to the pointer or to references into
// it across a change of root.
const RoadGraph* RoadGraph::shipped() {
  static std::string loadedFor;
  static bool tried = false;
  static std::optional<RoadGraph> graph;
  const std::string& root = engine::contentRoot();
  if (!tried || loadedFor != root) {
    tried = true;
    loadedFor = root;
    std::vector<engine::SceneError> errors;
    graph = load(kShippedFile, &errors);
    if (!graph) {
      engine::log::error("roads: " +
                         (errors.empty() ? std::string(kShippedFile) : errors.front().text()));
    }
  }
  return graph ? &*graph : nullptr;
}

// Tries each segment of each edge. Of several equally near points the first found wins, and a
// graph without edges gives back a default RoadPoint.
RoadPoint RoadGraph::nearest(Vec3 p) const {
  RoadPoint best;
  float bestD = std::numeric_limits<float>::infinity();
  // A point whose squared distance is clearly (0.1 %) past the best so far cannot be nearer:
  // it skips the exact distance, which decides as before among the rest.
  float clearlyFarther = std::numeric_limits<float>::infinity();
  for (std::size_t ei = 0; ei < edges_.size(); ++ei) {
    const Edge& e = edges_[ei];
    float s = 0;
    for (std::size_t i = 0; i + 1 < e.line.size(); ++i) {
      Vec3 a = e.line[i], b = e.line[i + 1];
      float dx = b.x - a.x, dz = b.z - a.z;
      float L2 = dx * dx + dz * dz;
      float seg = std::sqrt(L2);
      // `t` is the foot of the perpendicular from p, held within the segment. From (0, 0) to (10,
      // 0) with p at (4, 3), t is 40 / 100 = 0.4, the foot is (4, 0) and the distance 3.
      float t = L2 > 0 ? engine::clamp01(((p.x - a.x) * dx + (p.z - a.z) * dz) / L2) : 0;
      Vec3 q = engine::lerp(a, b, t);
      float qx = p.x - q.x, qz = p.z - q.z;
      if (qx * qx + qz * qz > clearlyFarther) {
        // A skipped segment still counts towards `s`, or the `along` of later points on this edge
        // would come out short.
        s += seg;
        continue;
      }
      float d = groundDistance(p, q);
      if (d < bestD) {
        bestD = d;
        clearlyFarther = (d * 1.001f) * (d * 1.001f);
        best.edge = static_cast<int>(ei);
        best.along = s + t * seg;
        best.position = q;
        best.direction = groundDir(a, b);
        best.distance = d;
      }
      s += seg;
    }
  }
  return best;
}

bool RoadGraph::onRoad(Vec3 p, float margin) const {
  RoadPoint rp = nearest(p);
  // Ends the query early for a graph with no roads.
  if (rp.edge < 0) return false;
  // The nearest centre line may belong to a narrow road beside a wide one: check every road
  // whose surface could reach p.
  for (const Edge& e : edges_) {
    for (std::size_t i = 0; i + 1 < e.line.size(); ++i) {
      Vec3 a = e.line[i], b = e.line[i + 1];
      float dx = b.x - a.x, dz = b.z - a.z;
      float L2 = dx * dx + dz * dz;
      float t = L2 > 0 ? engine::clamp01(((p.x - a.x) * dx + (p.z - a.z) * dz) / L2) : 0;
      // A road 6 wide with a margin of 1 reaches 4 from its centre line. As `t` is held within the
      // segment, the surface also reaches that far beyond the road's ends, in a half circle. A
      // negative margin narrows the road.
      if (groundDistance(p, engine::lerp(a, b, t)) <= e.width / 2 + margin) return true;
    }
  }
  return false;
}

RoadPoint RoadGraph::pointAt(int ei, float along) const {
  RoadPoint rp;
  if (ei < 0 || ei >= static_cast<int>(edges_.size())) return rp;
  const Edge& e = edges_[ei];
  // Distances beyond either end give the end point itself; an edge index out of range gives a
  // default RoadPoint.
  along = engine::clampf(along, 0, e.length);
  rp.edge = ei;
  rp.along = along;
  float s = 0;
  for (std::size_t i = 0; i + 1 < e.line.size(); ++i) {
    float seg = groundDistance(e.line[i], e.line[i + 1]);
    // The last segment is taken even when rounding leaves the sum just short of `along`. Exactly
    // on a vertex, the segment leading up to it supplies the direction.
    if (s + seg >= along || i + 2 == e.line.size()) {
      float t = seg > 0 ? engine::clamp01((along - s) / seg) : 0;
      rp.position = engine::lerp(e.line[i], e.line[i + 1], t);
      rp.direction = groundDir(e.line[i], e.line[i + 1]);
      break;
    }
    s += seg;
  }
  return rp;
}

// The result is positive to the right of travel in the asked direction, not of the edge's own
// from-to direction. An unknown edge or lane gives 0, the centre line.
float RoadGraph::laneOffset(int ei, bool forward, int lane) const {
  if (ei < 0 || ei >= static_cast<int>(edges_.size())) return 0;
  const Edge& e = edges_[ei];
  int mine = forward ? e.lanesForward : e.lanesBackward;
  int other = forward ? e.lanesBackward : e.lanesForward;
  if (lane < 0 || lane >= mine) return 0;
  float laneW = e.width / static_cast<float>(mine + other);
  float keep = drivesOnLeft_ ? -1.0f : 1.0f;
  // With 3 lanes one way on a width of 9 and traffic on the right, the lanes lie at 3, 0 and -3.
  if (other == 0) {
    // One-way: the lanes share the whole width, lane 0 on the side traffic keeps to.
    return keep * (e.width / 2 - (static_cast<float>(lane) + 0.5f) * laneW);
  }
  // Lane 0 is next to the centre line here. On a width of 12 with 2 lanes each way a lane is 3
  // wide, giving 1.5 and 4.5 for traffic on the right, and the same values negated on the left.
  return keep * (static_cast<float>(lane) + 0.5f) * laneW;
}

std::vector<Vec3> RoadGraph::laneLine(int ei, bool forward, int lane) const {
  if (ei < 0 || ei >= static_cast<int>(edges_.size())) return {};
  const Edge& e = edges_[ei];
  int mine = forward ? e.lanesForward : e.lanesBackward;
  if (lane < 0 || lane >= mine) return {};
  std::vector<Vec3> line = e.line;
  // Turned round before the shift, because laneOffset() measures from the direction of travel.
  if (!forward) std::reverse(line.begin(), line.end());
  return offsetLine(line, laneOffset(ei, forward, lane));
}

RoadPath RoadGraph::shortestPath(Vec3 from, Vec3 to, PathOptions options) const {
  return shortestPath(nearest(from), nearest(to), options);
}

RoadPath RoadGraph::shortestPath(const RoadPoint& s, const RoadPoint& g,
                                 PathOptions options) const {
  RoadPath path;
  shortestPathInto(s, g, options, path);
  return path;
}

void RoadGraph::shortestPathInto(Vec3 from, Vec3 to, PathOptions options, RoadPath& out) const {
  shortestPathInto(nearest(from), nearest(to), options, out);
}

// Finds the cheapest route between two points on edges and writes its geometry into `path`. It
// costs the way from the start to the junctions, compares the ways into the goal's edge, then
// traces the winner back and lays its pieces end to end. Directions without lanes are closed
// throughout. The old contents of `path` are cleared first, so when no route exists it comes back
// empty and not found.
void RoadGraph::shortestPathInto(const RoadPoint& s, const RoadPoint& g, PathOptions options,
                                 RoadPath& path) const {
  path.found = false;
  path.points.clear();
  path.edges.clear();
  path.length = 0;
  if (s.edge < 0 || g.edge < 0 || s.edge >= static_cast<int>(edges_.size()) ||
      g.edge >= static_cast<int>(edges_.size()))
    return;
  const float inf = std::numeric_limits<float>::infinity();
  const Edge& es = edges_[s.edge];
  const Edge& eg = edges_[g.edge];
  Scratch& w = scratch_;

  // Dijkstra over the junctions, seeded from the start edge's two ends.
  const std::size_t n = nodes_.size();
  std::vector<float>& dist = w.dist;
  dist.assign(n, inf);
  // How each junction was reached: along viaEdge from prevNode, or (viaEdge -1) straight from
  // the start point, leaving the start edge forward (seedForward) or backward.
  std::vector<int>&viaEdge = w.viaEdge, &prevNode = w.prevNode;
  viaEdge.assign(n, -1);
  prevNode.assign(n, -1);
  std::vector<char>&viaForward = w.viaForward, &seedForward = w.seedForward;
  viaForward.assign(n, 1);
  seedForward.assign(n, 1);
  // A min-heap kept the way std::priority_queue keeps one, so ties pop in the same order.
  auto& open = w.open;
  open.clear();
  // The standard heap functions put the largest element in front; comparing with "greater" brings
  // the cheapest one there.
  const std::greater<> later;
  auto push = [&](float cost, int node) {
    open.push_back({cost, node});
    std::push_heap(open.begin(), open.end(), later);
  };
  auto seed = [&](int node, float cost, bool fwd) {
    // On a loop both ends are the same node, and the cheaper way out is kept.
    if (cost < dist[node]) {
      dist[node] = cost;
      seedForward[node] = fwd;
      push(cost, node);
    }
  };
  // Started 30 along an edge of 100, the far end costs 70 and the near end 30. On a one-way road
  // only the end that traffic may reach is seeded.
  if (es.lanesForward > 0) seed(es.to, es.length - s.along, true);
  if (es.lanesBackward > 0) seed(es.from, s.along, false);
  while (!open.empty()) {
    std::pop_heap(open.begin(), open.end(), later);
    auto [d, u] = open.back();
    open.pop_back();
    // A cheaper way to a node is pushed as a new entry and the old one is left in the heap; this
    // drops the old one when it surfaces.
    if (d > dist[u]) continue;
    for (int ei : nodes_[u].edges) {
      const Edge& e = edges_[ei];
      // Leaving u along e: forward if u is its start, backward if u is its end.
      for (int dir = 0; dir < 2; ++dir) {
        bool fwd = dir == 0;
        int a = fwd ? e.from : e.to, b = fwd ? e.to : e.from;
        if (a != u) continue;
        if ((fwd ? e.lanesForward : e.lanesBackward) == 0) continue;
        float nd = d + e.length;
        // Also replaces a seeded cost when a way over other edges is cheaper. viaEdge is then no
        // longer -1, so the walk back goes on through this node and does not stop here. As costs
        // must fall strictly, the chain of previous nodes cannot run in a circle.
        if (nd < dist[b]) {
          dist[b] = nd;
          viaEdge[b] = ei;
          prevNode[b] = u;
          viaForward[b] = fwd;
          push(nd, b);
        }
      }
    }
  }

  // Ways into the goal: along its edge from either end, or straight along the start edge.
  float best = inf;
  int entryNode = -1;  // -1: straight along the shared edge
  bool entryForward = true;
  if (s.edge == g.edge) {
    // Straight along the edge works only if that direction has a lane. On a forward one-way road
    // with the start at 80 and the goal at 20, it does not, and the route must leave at the far
    // end and enter again at the beginning.
    bool fwd = g.along >= s.along;
    if ((fwd ? es.lanesForward : es.lanesBackward) > 0) best = std::fabs(g.along - s.along);
  }
  // An unreachable end has infinite cost and never wins. On a tie the way already found is kept,
  // so driving straight along a shared edge comes first.
  if (eg.lanesForward > 0 && dist[eg.from] + g.along < best) {
    best = dist[eg.from] + g.along;
    entryNode = eg.from;
    entryForward = true;
  }
  // Entering from the far end of an edge of 100 with the goal at 20 adds 80.
  if (eg.lanesBackward > 0 && dist[eg.to] + (eg.length - g.along) < best) {
    best = dist[eg.to] + (eg.length - g.along);
    entryNode = eg.to;
    entryForward = false;
  }
  if (best == inf) return;
  path.found = true;

  // Adds one stretch of an edge; the order of a0 and a1 gives the direction of travel, and with it
  // the side lane 0 is on.
  auto piece = [&](int ei, float a0, float a1) {
    subLineInto(edges_[ei].line, a0, a1, w.cut, w.piece);
    const std::vector<Vec3>* line = &w.piece;
    if (options.followLane) {
      offsetLineInto(w.piece, laneOffset(ei, a1 >= a0, 0), w.lane);
      line = &w.lane;
    }
    appendLine(path.points, *line);
    // One entry per stretch, so a route that leaves the start edge and comes back to it lists that
    // edge twice.
    path.edges.push_back(ei);
  };
  if (entryNode < 0) {
    piece(s.edge, s.along, g.along);
  } else {
    // Walk the junction chain back from the entry node to the one reached from the start.
    std::vector<int>& chain = w.chain;
    chain.clear();
    int v = entryNode;
    // Gathers the nodes reached over an edge, from goal to start. The walk stops at a node reached
    // straight from the start point, and `v` is left there for the first piece.
    while (viaEdge[v] >= 0) {
      chain.push_back(v);
      v = prevNode[v];
    }
    // Leaves the start edge by the end that seeded `v`: up to its full length when driving
    // forward, down to 0 when driving backward.
    piece(s.edge, s.along, seedForward[v] ? es.length : 0);
    std::reverse(chain.begin(), chain.end());
    for (int c : chain) {
      float len = edges_[viaEdge[c]].length;
      piece(viaEdge[c], viaForward[c] ? 0 : len, viaForward[c] ? len : 0);
    }
    piece(g.edge, entryForward ? 0 : eg.length, g.along);
  }
  // Measured on the finished line, so with lanes followed it can differ from the centre-line cost
  // that chose the route.
  path.length = groundLength(path.points);
}

float RoadGraph::totalLength() const {
  float s = 0;
  for (const Edge& e : edges_) s += e.length;
  return s;
}

void installValidator() {
  // A second call does nothing, so the validator is never added twice.
  static bool done = false;
  if (done) return;
  done = true;
  engine::addDataValidator(RoadGraph::kTopKey, [](const std::string& file, const Json& doc,
                                                  std::vector<engine::SceneError>& errors) {
    std::optional<RoadGraph> g = RoadGraph::fromJson(doc, file, &errors);
    // fromJson() has already added its messages to `errors`, and there is no graph to look at
    // further.
    if (!g) return;
    if (g->edges().empty()) errors.push_back({file, "/roads/edges", "no roads"});
    // Every junction must be reachable from every other (the town is one network).
    const auto& nodes = g->nodes();
    // Holds the number of the network each node belongs to, -1 until visited. Each unvisited node
    // with roads starts a new network and floods it along its edges. Roads count as open both ways
    // here, whatever their lanes.
    std::vector<int> comp(nodes.size(), -1);
    int comps = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      // Nodes without roads are not counted as networks; they get their own message below.
      if (comp[i] >= 0 || nodes[i].edges.empty()) continue;
      std::vector<int> stack{static_cast<int>(i)};
      comp[i] = comps;
      while (!stack.empty()) {
        int u = stack.back();
        stack.pop_back();
        for (int ei : nodes[u].edges) {
          const Edge& e = g->edges()[ei];
          // Takes the other end of the edge. On a loop this is `u` itself, which already has its
          // number.
          int v = e.from == u ? e.to : e.from;
          if (comp[v] < 0) {
            comp[v] = comps;
            stack.push_back(v);
          }
        }
      }
      ++comps;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].edges.empty())
        errors.push_back({file, "/roads/nodes/" + std::to_string(i), "no road reaches this node"});
    if (comps > 1)
      errors.push_back({file, "/roads", "the roads fall into " + std::to_string(comps) +
                                            " separate networks"});
  });
}

namespace {
// Constructed during static initialization, so the validator is in place without anyone calling
// installValidator().
struct ValidatorInstaller {
  ValidatorInstaller() { installValidator(); }
} gValidatorInstaller;
}  // namespace

}  // namespace roads
