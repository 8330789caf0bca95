// The module's spin lock: sections of many threads never overlap.

#include "spin_lock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace vorn::appm;

TEST(SpinLock, KeepsTheSectionsOfFourThreadsApart) {
    SpinLock lock;
    long counter = 0;  // not atomic: only the lock keeps the increments whole
    int inside = 0, overlaps = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                lock.lock();
                if (++inside != 1) ++overlaps;
                ++counter;
                --inside;
                lock.unlock();
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, 4 * 20000);
    EXPECT_EQ(overlaps, 0);
}
