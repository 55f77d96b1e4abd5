#include "file_turns.h"

#include <map>
#include <set>

#include "file_system.h"

namespace caddo {
namespace {

std::mutex g_turns_lock;
// Only files someone holds or waits for have an entry.
std::map<std::string, std::weak_ptr<std::mutex>> g_turns;

std::shared_ptr<std::mutex> TurnOf(const std::string& resolved) {
  std::lock_guard<std::mutex> hold(g_turns_lock);
  std::shared_ptr<std::mutex> turn = g_turns[resolved].lock();
  if (!turn) {
    turn = std::make_shared<std::mutex>();
    g_turns[resolved] = turn;
  }
  for (auto it = g_turns.begin(); it != g_turns.end();) it = it->second.expired() ? g_turns.erase(it) : std::next(it);
  return turn;
}

}  // namespace

FileTurns::FileTurns(const std::vector<std::string>& paths) {
  std::set<std::string> resolved;  // sorted: the one global order
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    std::string comparable = ComparablePath(path);
    resolved.insert(comparable.empty() ? path : comparable);
  }
  for (const std::string& file : resolved) {
    held_.push_back(TurnOf(file));
    held_.back()->lock();
  }
}

FileTurns::~FileTurns() {
  for (auto turn = held_.rbegin(); turn != held_.rend(); ++turn) (*turn)->unlock();
}

}  // namespace caddo
