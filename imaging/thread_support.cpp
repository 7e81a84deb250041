#include "imaging/thread_support.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qvx {

void SetCurrentThreadPriority(int level) {
  int nice_value = 0;
  switch (level) {
    case 0: nice_value = 19; break;
    case 1: nice_value = 10; break;
    case 3: nice_value = -5; break;
    case 4: nice_value = -10; break;
    default: nice_value = 0; break;
  }
  // On Linux a thread's nice value is set through its thread id.
  auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  ::setpriority(PRIO_PROCESS, tid, nice_value);
}

}  // namespace qvx
