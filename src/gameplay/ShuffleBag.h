#pragma once
// Draws items at random without repeats: every added copy comes out once per cycle, then a new cycle starts.

#include <vector>

#include "engine/core/Random.h"

namespace rieles {

class ShuffleBag {
public:
    // random: the source to draw with (Random::Global() when null); it must outlive the bag.
    explicit ShuffleBag(int initCapacity, Random* random = nullptr);

    // Appends the item `amount` times and starts a new cycle.
    void Add(char16_t item, int amount);
    // The next item; an empty bag gives u'\0'.
    char16_t Next();

    int Capacity() const { return static_cast<int>(data.capacity()); }
    int Size() const { return static_cast<int>(data.size()); }

    std::vector<char16_t> data;
    char16_t currentItem = u'\0';
    int currentPosition = -1;

private:
    Random* random_;
};

}  // namespace rieles
