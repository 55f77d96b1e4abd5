#ifndef QOR_SHELL_SHELL_MAIN_H_
#define QOR_SHELL_SHELL_MAIN_H_

namespace shell {

// The whole program, start-up to shutdown. Returns 0 after a normal run, 1
// for a refused second start, a sub-process, or when the main window cannot
// be made. Main thread.
int RunShell(void* instance, int show_command);

// The end of a run as a close ends it: the log's end banner, the instance
// count lowered, the start-up options released. Once; later calls do
// nothing. Also for a session that ends while the program runs (Windows
// ends the process right after telling its windows).
void EndRun();

}  // namespace shell

#endif  // QOR_SHELL_SHELL_MAIN_H_
