#pragma once
// The simulator's chances: the engine's own numbers, not a standard distribution, so that a seed
// gives the same race and the same racers with every standard library.

#include <cstdint>
#include <random>

namespace sokuho::sim {

class Dice {
public:
    explicit Dice(std::uint32_t seed) : engine_(seed) {}
    int between(int low, int high) {
        return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1));
    }
    bool percent(int p) { return between(0, 99) < p; }

private:
    std::mt19937 engine_;
};

}  // namespace sokuho::sim
