#ifndef QOR_BASE2_CRASH_TEXTS_H_
#define QOR_BASE2_CRASH_TEXTS_H_

// What the user is told when the program, or a page's process, fails.
namespace base2 {

constexpr char kCrashMessage[] = "程序出现运行故障，请关闭后重新启动！";
constexpr char kCrashCaption[] = "故障提示";

}  // namespace base2

#endif  // QOR_BASE2_CRASH_TEXTS_H_
