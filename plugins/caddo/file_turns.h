#ifndef QOR_PLUGINS_CADDO_FILE_TURNS_H_
#define QOR_PLUGINS_CADDO_FILE_TURNS_H_

// Calls on the same files take turns. An action holds the turn of every
// file it reads back or writes (and of the folder's shared D_temp) for its
// whole run, so that any mix of calls ends as one order of them would. Files
// are known by their resolved path, not by the text a page wrote. Turns are
// taken in one global order, so two actions never wait on each other.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace caddo {

class FileTurns {
 public:
  // `paths` in narrow system text; an empty one is left out.
  explicit FileTurns(const std::vector<std::string>& paths);
  ~FileTurns();
  FileTurns(const FileTurns&) = delete;
  FileTurns& operator=(const FileTurns&) = delete;

 private:
  std::vector<std::shared_ptr<std::mutex>> held_;
};

}  // namespace caddo

#endif  // QOR_PLUGINS_CADDO_FILE_TURNS_H_
