#ifndef QOR_PLUGINS_CADDO_FILE_TURNS_H_
#define QOR_PLUGINS_CADDO_FILE_TURNS_H_

// Calls on the same files take turns. An action holds the turn of every
// file it reads back or writes (and of the folder's shared D_temp) for its
// whole run, so that any mix of calls ends as one order of them would; an
// action that writes files it cannot name beforehand (unpack) holds the
// turn of the whole folder it writes into, which every file below it waits
// for. Files are known by their resolved path, not by the text a page
// wrote. All of an action's turns are taken at once, so two actions never
// wait on each other.
#include <string>
#include <vector>

namespace caddo {

class FileTurns {
 public:
  // `files` and `folders` in narrow system text; an empty one is left out.
  explicit FileTurns(const std::vector<std::string>& files, const std::vector<std::string>& folders = {});
  ~FileTurns();
  FileTurns(const FileTurns&) = delete;
  FileTurns& operator=(const FileTurns&) = delete;

  struct Turn {
    std::string path;  // resolved
    bool folder;       // everything below it too
  };

 private:
  std::vector<Turn> held_;
};

}  // namespace caddo

#endif  // QOR_PLUGINS_CADDO_FILE_TURNS_H_
