#include "invoke/workers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace tabvista {
namespace {

// Stands for the database a worker holds: letting it go takes a while, as closing a file base
// does (its last writes are checkpointed out of the write-ahead log).
struct SlowToLetGo {
    explicit SlowToLetGo(std::atomic<bool>& gone_flag) : gone(gone_flag) {}
    SlowToLetGo(const SlowToLetGo&) = delete;
    SlowToLetGo& operator=(const SlowToLetGo&) = delete;
    std::atomic<bool>& gone;
    ~SlowToLetGo() {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gone = true;
    }
};

TEST(Workers, WhatAWorkerHoldsIsLetGoBeforeItCountsAsEnded) {
    std::atomic<bool> gone{false};
    {
        Workers workers;
        auto held = std::make_shared<SlowToLetGo>(gone);
        // The worker holds the only share.
        workers.spawn([held = std::move(held)] {});
        workers.wait_until_idle();
        EXPECT_TRUE(gone) << "the worker still held its share when the wait ended";
    }
    // Either way nothing may outlive the test.
    while (!gone) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace
} // namespace tabvista
