/*
 * Keeps one list of held turns for the whole process. A FileTurns constructor resolves its paths,
 * blocks until none of them conflicts with any held turn, then adds them all under the same lock.
 * The destructor removes them and wakes every waiter to check again.
 */
#include "file_turns.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>

#include "file_system.h"

namespace caddo {
namespace {

std::mutex g_turns_lock;
std::condition_variable g_turns_changed;
std::list<FileTurns::Turn> g_held;  // under g_turns_lock

bool Conflict(const FileTurns::Turn& a, const FileTurns::Turn& b) {
  // Same path, or one is a folder turn and the other lies at or below it: a folder turn on "/d"
  // blocks "/d/f" but not "/dx".
  if (a.path == b.path) return true;
  return (a.folder && IsWithin(b.path, a.path)) || (b.folder && IsWithin(a.path, b.path));
}

bool AnyHeldConflicts(const std::vector<FileTurns::Turn>& wanted) {
  for (const FileTurns::Turn& held : g_held) {
    for (const FileTurns::Turn& turn : wanted) {
      if (Conflict(held, turn)) return true;
    }
  }
  return false;
}

}  // namespace

FileTurns::FileTurns(const std::vector<std::string>& files, const std::vector<std::string>& folders) {
  auto add = [&](const std::string& path, bool folder) {
    if (path.empty()) return;
    std::string comparable = ComparablePath(path);
    // When a path cannot be resolved, its text is used as given.
    held_.push_back({comparable.empty() ? path : comparable, folder});
  };
  for (const std::string& file : files) add(file, false);
  for (const std::string& folder : folders) add(folder, true);
  std::unique_lock<std::mutex> hold(g_turns_lock);
  // The predicate runs under the lock on every wake, so all of this object's turns are added
  // together or not at all.
  g_turns_changed.wait(hold, [&] { return !AnyHeldConflicts(held_); });
  g_held.insert(g_held.end(), held_.begin(), held_.end());
}

FileTurns::~FileTurns() {
  {
    std::lock_guard<std::mutex> hold(g_turns_lock);
    for (const Turn& mine : held_) {
      // Removes one matching entry per turn, so an equal turn another holder added stays in the
      // list.
      auto found = std::find_if(g_held.begin(), g_held.end(),
                                [&](const Turn& held) { return held.path == mine.path && held.folder == mine.folder; });
      if (found != g_held.end()) g_held.erase(found);
    }
  }
  g_turns_changed.notify_all();
}

}  // namespace caddo
