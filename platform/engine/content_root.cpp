/*
 * Picks the content folder by walking the candidates in order and taking the first one for which
 * whyNot() has no objection. Each rejected place leaves a line in `tried`, and these lines make up
 * the final error when nothing fits. A rejected explicit choice ends the walk early with its own
 * error. Candidates with an empty dir are passed over without a trace.
 */
#include "platform/engine/content_root.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Why `dir` cannot be the content root, or empty when it can.
std::string whyNot(const std::string& dir, const std::vector<std::string>& sceneFiles) {
  std::error_code ec;
  fs::file_status st = fs::status(dir, ec);
  if (ec && ec != std::errc::no_such_file_or_directory)
    return "cannot be read (" + ec.message() + ")";
  if (!fs::exists(st)) return "is not a directory: it does not exist";
  if (!fs::is_directory(st)) return "is not a directory";
  std::string unreadable;
  for (const std::string& rel : sceneFiles) {
    fs::path p = fs::path(dir) / rel;
    std::error_code fec;
    // A missing scene file is no objection by itself; the folder fails only when none of the files
    // opens.
    if (!fs::is_regular_file(fs::status(p, fec))) continue;
    std::ifstream probe(p, std::ios::binary);
    if (probe) return {};
    // Remembered but not returned yet, since a later scene file may still open.
    unreadable = rel;
  }
  if (!unreadable.empty()) return "cannot read " + unreadable;
  std::string names;
  for (const std::string& rel : sceneFiles) names += (names.empty() ? "" : ", ") + rel;
  return "holds no scene file (" + names + ")";
}

std::string normalised(const std::string& dir) {
  std::error_code ec;
  // Relative folders are resolved against the working directory. The clean-up after it is textual
  // and follows no symlinks: /a/b/../c becomes /a/c.
  fs::path abs = fs::absolute(dir, ec);
  if (ec) abs = dir;
  return abs.lexically_normal().string();
}

}  // namespace

ContentSearch findContentRoot(const std::vector<ContentCandidate>& candidates,
                              const std::vector<std::string>& sceneFiles) {
  ContentSearch out;
  for (const ContentCandidate& c : candidates) {
    if (c.dir.empty()) continue;
    std::string dir = normalised(c.dir);
    std::string why = whyNot(dir, sceneFiles);
    if (why.empty()) {
      out.found = true;
      out.root = dir;
      out.origin = c.origin;
      return out;
    }
    out.tried.push_back(dir + " (" + c.origin + "): " + why);
    if (c.explicitChoice) {
      out.error = "content folder " + dir + " (from " + c.origin + ") " + why;
      return out;
    }
  }
  // Empty here means that every candidate had an empty dir, or that there were none.
  if (out.tried.empty()) {
    out.error = "no content folder to look in";
  } else {
    out.error = "no content found; tried:";
    for (const std::string& t : out.tried) out.error += "\n  " + t;
  }
  return out;
}

std::string executableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Callers get an empty string, which findContentRoot() skips when it is used as a candidate's
  // dir.
  if (ec || exe.empty()) return {};
  return exe.parent_path().string();
}

}  // namespace engine
