#ifndef QOR_PLATFORM_INSTANCE_COUNTER_H_
#define QOR_PLATFORM_INSTANCE_COUNTER_H_

// `InstanceCount`: how many main processes of this executable are inside
// their message loop, shared by every process started from the same
// executable file. A process that dies, even killed, stops being counted.
// Thread-safe.
namespace platform {

int InstanceCount();
void RaiseInstanceCount();
void LowerInstanceCount();

// Claims the first-copy role for this process: true for exactly one running
// copy of the executable at a time, whatever the timing of their starts. The
// role lasts until the process ends, however it ends. The first call decides;
// later calls give the same answer.
bool ClaimFirstCopy();

}  // namespace platform

#endif  // QOR_PLATFORM_INSTANCE_COUNTER_H_
