#include "platform/thread_signals.h"

namespace morvex {

// Console control events arrive on a thread of their own, whatever the others do.
void LeaveSignalsToMainThread() {}

}  // namespace morvex
