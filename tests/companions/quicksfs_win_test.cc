// Windows' own name rules for package entries.
#include <gtest/gtest.h>

#include "companion_libraries.h"
#include "entry_names.h"
#include "support/temp_dir.h"

namespace {

// A device name in any spelling Windows reads as one is refused before
// anything is written; names that only look alike are ordinary.
TEST(QuickSfsWinTest, DeviceNamesInEverySpellingAreUnsafe) {
  const char* const kDevices[] = {"CON",      "con .txt", "NUL .x",  "aux.tar.gz", "CONIN$",  "conout$.log",
                                  "CLOCK$",   "COM0",     "lpt0.txt", "COM9",       "LPT1",    "COM\xC2\xB9.txt",
                                  "LPT\xC2\xB3", "prn "};
  for (const char* name : kDevices) EXPECT_FALSE(quicksfs::IsSafeNamePart(name)) << name;
  const char* const kOrdinary[] = {"CONSOLE", "COM10", "LPT", "nul_x", "com1x.txt", "CLOCK", "a.con"};
  for (const char* name : kOrdinary) EXPECT_TRUE(quicksfs::IsSafeNamePart(name)) << name;

  // A package whose later entry is a device name writes nothing.
  testsupport::TempDir temp;
  testsupport::WriteTree(temp.Child("in"), {{"a.txt", "a"}});
  ASSERT_EQ(testsupport::QuickSfs().Pack(temp.Child("p.zip"), temp.Child("in")), QSFS_OK);
  std::string package = testsupport::ReadFile(temp.Child("p.zip"));
  // Rename the entry in place (same length, both headers): "a.txt" becomes "CON.t".
  for (size_t at; (at = package.find("a.txt")) != std::string::npos;) package.replace(at, 5, "CON.t");
  testsupport::WriteFile(temp.Child("device.zip"), package);
  EXPECT_EQ(testsupport::QuickSfs().Unpack(temp.Child("device.zip"), temp.Child("out")), QSFS_E_UNSAFE);
}

}  // namespace
