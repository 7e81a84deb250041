// What worker threads share: the synchronous call into the owner's thread,
// and the mapping of the "ComprPriority" levels to the thread's nice value.
#pragma once

#include <functional>

namespace qvx {

// Runs a closure on the owner's thread and waits for it (the desktop
// program's blocking queued call); tests and qvx just call the closure.
using TSyncCall = std::function<void(const std::function<void()>&)>;

inline void DirectCall(const std::function<void()>& f) { f(); }

// Priority levels 0 lowest, 1 lower, 2 normal, 3 higher, 4 highest, applied
// to the calling thread. Raising above normal needs privileges; a refusal is
// not an error (the work simply runs at normal priority).
void SetCurrentThreadPriority(int level);

}  // namespace qvx
