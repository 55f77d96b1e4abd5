#ifndef QOR_PLUGINS_CADDO_CADDO_ACTIONS_H_
#define QOR_PLUGINS_CADDO_CADDO_ACTIONS_H_

// The actions whose work lives in files of their own; each appends its
// answer to `answer`.
#include <string>

#include "common/pln_interface.h"

namespace caddo {

// Folder chooser and copies (folder_output.cc).
void GetPathAction(const PlnChar* args, std::u16string& answer);
void MakeDirectoryAction(const PlnChar* args, std::u16string& answer);
void OutputAction(const PlnChar* args, std::u16string& answer);
// The copy to a given path, "1" or "0"; also the backup of "extract".
std::string output2(const std::string& source, const std::string& target);

// Packages through QuickSfs (packages.cc).
void PackAction(const PlnChar* args, std::u16string& answer);
void UnpackAction(const PlnChar* args, std::u16string& answer);

// Encryption through Data (encryption.cc).
void EncryptAction(const PlnChar* args, std::u16string& answer);
void ExtractAction(const PlnChar* args, std::u16string& answer);

}  // namespace caddo

#endif  // QOR_PLUGINS_CADDO_CADDO_ACTIONS_H_
