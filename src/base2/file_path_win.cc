#include "base2/file_path.h"

namespace base2 {

const char kPathSeparator = '\\';

}  // namespace base2
