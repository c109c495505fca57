#pragma once

#include <chrono>

namespace qm {

// The timeout for poll() that ends at `deadline`, rounded up to whole milliseconds; 0 once it
// has passed.
inline int pollTimeoutUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace qm
