#ifndef QOR_PLUGINS_SETTING_DRIVE_REPORT_H_
#define QOR_PLUGINS_SETTING_DRIVE_REPORT_H_

#include <string>

#include "machine.h"

namespace setting {

// The page's text of the drives (narrow system text, "\r\n" lines): a count
// line, then per drive its root and kind, and its total and free megabytes
// or " 设备未准备好".
std::string DriveReport(const DriveSet& drives);

// A number as a narrow stream writes it by default (6 significant digits),
// with a three-digit exponent on every platform: 1.90735e+006.
std::string DefaultStreamNumber(float value);

}  // namespace setting

#endif  // QOR_PLUGINS_SETTING_DRIVE_REPORT_H_
