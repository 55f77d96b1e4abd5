#ifndef QOR_PLUGINS_CADDO_FOLDER_DIALOG_H_
#define QOR_PLUGINS_CADDO_FOLDER_DIALOG_H_

// The system's folder chooser, for a thread of the host's pool: it blocks
// until the user has chosen or closed it. The actions open one at a time.
#include <optional>
#include <string>

namespace caddo {

// Shows the chooser owned by the host's main window titled `owner_title`
// (without owner when there is none) and gives the chosen folder's path;
// nothing when the user closed it without choosing or no chooser can be shown.
std::optional<std::u16string> ChooseFolder(const std::u16string& owner_title);

}  // namespace caddo

#endif  // QOR_PLUGINS_CADDO_FOLDER_DIALOG_H_
