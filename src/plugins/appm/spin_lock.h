#pragma once
// The module's spin lock, for sections that are held briefly and taken from many render threads
// at once (a new gather record, a photon map cleared): a sleeping mutex would cost more than the wait.

#include <atomic>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#else
#include <thread>
#endif

namespace vorn::appm {

// One pause of a spinning thread: the processor's hint where it has one, else a yield.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

class SpinLock {
public:
    // Short pauses for the first ten tries, then longer ones, so a held lock is not hammered.
    void lock() {
        for (int tries = 0;; ++tries) {
            int32_t expected = 0;
            if (state_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) return;
            const int pauses = tries < 10 ? 1 : 50;
            for (int i = 0; i < pauses; ++i) spin_pause();
        }
    }
    void unlock() { state_.store(0, std::memory_order_release); }

private:
    std::atomic<int32_t> state_{0};
};

}  // namespace vorn::appm
