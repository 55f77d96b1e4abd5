#ifndef QOR_PLUGINS_CADDO_CADDO_COMMON_H_
#define QOR_PLUGINS_CADDO_CADDO_COMMON_H_

// What every caddo action shares: its log lines, the reading of the
// request's members, and the texts of the answers.
#include <optional>
#include <string>

#include "common/pln_interface.h"
#include "common/qor_core_plugin.h"

namespace caddo {

// "【caddo::PlnOnProcessMessage】", the start of most log lines.
extern const char kActionPrefix[];

using qor_plugin::LogTagged;

// Narrow system text (paths, passwords) as the log's UTF-8.
std::string Shown(const std::string& system_text);

// A password or code as the log shows it: its length only.
std::string Masked(const std::string& secret);

// String member `name` of the arguments in narrow system text; nothing when
// it is missing or not a JSON string (or the arguments are not an object).
using qor_plugin::ReadArgsMemberAsSystemText;

// Spaces (only spaces) cut from both ends.
std::string TrimSpaces(const std::string& text);

}  // namespace caddo

#endif  // QOR_PLUGINS_CADDO_CADDO_COMMON_H_
