/*
 * Checks the queue that carries PCM blocks from its senders to a receiver: order, end, closing,
 * cancelled waits and readiness. Blocks go in through plain send calls, from the test's thread or
 * a producer's, and come out through coroutines that rt::block_on runs to completion. The queue
 * ends once the last sender is released or destroyed and the blocks already sent are taken, so a
 * receive loop stops only if no sender outlives its work.
 */
#include <gtest/gtest.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>

#include "src/recording/frame_queue.hpp"

namespace velmor::audio {
namespace {

using namespace std::chrono_literals;
using namespace rt::asio::experimental::awaitable_operators;

TEST(FrameQueue, EndsOnlyAfterBothSendersAreGoneAndEverythingWasReceived) {
  auto [sender, receiver] = make_frame_queue();
  FrameSender mixer = sender.clone();
  EXPECT_TRUE(sender.send({1, 2}));
  EXPECT_TRUE(mixer.send({3}));
  sender.release();
  EXPECT_TRUE(mixer.send({4}));
  mixer.release();
  // Already true with three blocks still queued, so on its own it does not mean that nothing is
  // left to receive.
  EXPECT_TRUE(receiver.senders_gone());

  auto received = rt::block_on([&]() -> rt::Task<std::vector<PcmBlock>> {
    std::vector<PcmBlock> blocks;
    while (auto block = co_await receiver.recv()) blocks.push_back(std::move(*block));
    co_return blocks;
  }());
  EXPECT_EQ(received, (std::vector<PcmBlock>{{1, 2}, {3}, {4}}));
}

TEST(FrameQueue, ReceiverWaitsForBlocksSentFromAnotherThread) {
  auto [sender, receiver] = make_frame_queue();
  // The closure owns the only sender, which dies with the thread's function. A sender left alive
  // in the test body would keep the loop below waiting after block 99.
  std::thread producer([s = std::move(sender)]() mutable {
    for (std::int16_t i = 0; i < 100; ++i) {
      s.send({i});
      if (i % 10 == 0) std::this_thread::sleep_for(1ms);
    }
  });
  auto count = rt::block_on([&]() -> rt::Task<int> {
    int n = 0;
    while (auto block = co_await receiver.recv()) {
      // Each block holds its own index, so this checks order while n counts.
      EXPECT_EQ((*block)[0], n);
      ++n;
    }
    co_return n;
  }());
  producer.join();
  EXPECT_EQ(count, 100);
}

TEST(FrameQueue, ClosedByTheReceiverDropsQueuedBlocksAndFailsLaterSends) {
  auto [sender, receiver] = make_frame_queue();
  EXPECT_TRUE(sender.send({1}));
  receiver.close();
  EXPECT_FALSE(sender.send({2}));
}

TEST(FrameQueue, CancelledWaitTakesNoBlock) {
  auto [sender, receiver] = make_frame_queue();
  auto result = rt::block_on([&]() -> rt::Task<int> {
    rt::asio::steady_timer timer(co_await rt::asio::this_coro::executor, 20ms);
    // The timer wins; the losing receive is cancelled while nothing is queued.
    auto first = co_await (receiver.recv() || timer.async_wait(rt::asio::use_awaitable));
    co_return static_cast<int>(first.index());
  }());
  // Index 0 would be the receive; 1 is the timer.
  EXPECT_EQ(result, 1);
  // Sent only after the cancelled wait: a receive still registered could swallow this block before
  // the next recv.
  sender.send({7});
  auto block = rt::block_on(receiver.recv());
  ASSERT_TRUE(block);
  EXPECT_EQ(*block, PcmBlock{7});
}

TEST(FrameQueue, WaitReadyTakesNothingAndReturnsAtTheEnd) {
  auto [sender, receiver] = make_frame_queue();
  std::thread producer([s = std::move(sender)]() mutable {
    std::this_thread::sleep_for(10ms);
    s.send({5});
  });
  rt::block_on(receiver.wait_ready());
  producer.join();  // the only sender is gone now
  auto block = receiver.try_recv();
  ASSERT_TRUE(block);
  EXPECT_EQ(*block, PcmBlock{5});
  rt::block_on(receiver.wait_ready());  // returns at once: the queue has ended
  EXPECT_TRUE(receiver.senders_gone());
}

}  // namespace
}  // namespace velmor::audio
