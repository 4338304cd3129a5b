// Access to a simulator's device state from a test while the simulator's own
// thread answers under the same lock: the lock is held for as long as the
// returned value lives (the full expression it stands in).
#pragma once

#include <mutex>

namespace testenv {

template <class Sim>
class SimConfigLock {
public:
  SimConfigLock(Sim* sim, std::recursive_mutex& mutex) : sim_(sim), lock_(mutex) {}
  Sim* operator->() const { return sim_; }

private:
  Sim* sim_;
  std::unique_lock<std::recursive_mutex> lock_;
};

}  // namespace testenv
