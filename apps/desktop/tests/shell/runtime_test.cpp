#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "shell/result.hpp"
#include "shell/runtime.hpp"

namespace velmor {
namespace {

rt::Task<Result<int>> answer_after_blocking_job(std::shared_ptr<int> shared) {
  auto job = [shared]() -> Result<int> {
    if (*shared < 0) return Err{"negative"};
    return *shared * 2;
  };
  co_return co_await rt::spawn_blocking(std::move(job));
}

// Results without a default value (Result<T>) pass through spawn_blocking and block_on,
// and the job's captures are released exactly once.
TEST(Runtime, BlockingJobsAndBlockOnCarryResultsAndReleaseCapturesOnce) {
  auto shared = std::make_shared<int>(21);
  auto doubled = rt::block_on(answer_after_blocking_job(shared));
  ASSERT_TRUE(doubled.ok());
  EXPECT_EQ(doubled.value(), 42);

  *shared = -1;
  auto refused = rt::block_on(answer_after_blocking_job(shared));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "negative");
  // The pool lets go of the finished job a moment after the awaiting task has resumed.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (shared.use_count() > 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(shared.use_count(), 1);
}

}  // namespace
}  // namespace velmor
