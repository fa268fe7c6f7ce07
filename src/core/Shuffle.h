#pragma once
// Shuffles a vector in place. Uses a generator of its own, seeded from the clock on first use, so
// that it never disturbs the replay-safe numbers; nothing that affects play may use it.
#include <chrono>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

template <class T>
void shuffle(std::vector<T>& items) {
    static std::minstd_rand generator(
        static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    size_t n = items.size();
    for (size_t i = 0; i < n; ++i) {
        size_t j = i + static_cast<size_t>(generator()) % (n - i);
        std::swap(items[i], items[j]);
    }
}
