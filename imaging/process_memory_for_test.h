// What this process holds in memory, for the tests and benchmarks that keep
// the program's memory promises. Linux and glibc only; not part of the library.
#pragma once

#include <malloc.h>

#include <fstream>
#include <string>

namespace qvx::process_memory_for_test {

// Bytes the allocator has handed out and not taken back, in every arena.
inline double AllocatedBytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// A size line of /proc/self/status in bytes: "VmRSS" (resident now) or
// "VmHWM" (the resident peak); 0 when the line is missing.
inline double StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = field + ':';
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, prefix.size(), prefix) == 0)
      return std::stod(line.substr(prefix.size())) * 1024;  // the kernel counts in kB
  return 0;
}

inline double ResidentBytes() { return StatusBytes("VmRSS"); }
inline double PeakResidentBytes() { return StatusBytes("VmHWM"); }

// Starts the resident peak afresh from the present resident size.
inline void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace qvx::process_memory_for_test
