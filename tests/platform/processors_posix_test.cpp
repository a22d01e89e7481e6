/*
 * Pins a forked child to a single processor and checks that UsableProcessors then reports one,
 * leaving the affinity of the test process itself unchanged.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/processors.h"
#include "support/child_exit.h"

namespace morvex {
namespace {

// A process pinned to one processor uses one, however many the machine has.
TEST(UsableProcessors, FollowsTheProcessAffinity) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // Starts from the processors already allowed, as processor 0 may not be among them.
  std::size_t first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // Exit status 2 means pinning failed, 1 a wrong count.
    if (::sched_setaffinity(0, sizeof one, &one) != 0) testing::ExitChild(2);
    testing::ExitChild(UsableProcessors() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace morvex
