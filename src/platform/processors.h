#pragma once

namespace morvex {

// The processors this process may use: those its affinity allows and, on Linux,
// no more than its control group's CPU limit (as containers set one); at least 1.
unsigned UsableProcessors();

}  // namespace morvex
