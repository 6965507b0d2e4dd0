/*
 * Draws characters by shuffling in place: slots 0 to currentPosition are still undrawn and later
 * ones are spent. Next swaps each draw to the end of the undrawn part, and Add reopens the whole
 * bag.
 */
#include "gameplay/ShuffleBag.h"

#include <algorithm>

namespace rieles {

ShuffleBag::ShuffleBag(int initCapacity, Random* random) : random_(random ? random : &Random::Global()) {
    data.reserve(static_cast<std::size_t>(std::max(0, initCapacity)));
}

void ShuffleBag::Add(char16_t item, int amount) {
    for (int i = 0; i < amount; ++i) data.push_back(item);
    currentPosition = Size() - 1;
}

char16_t ShuffleBag::Next() {
    if (data.empty()) {
        // Nothing to draw: an empty bag has no first item to return.
        currentPosition = -1;
        currentItem = u'\0';
        return currentItem;
    }
    // One undrawn slot is left, so it is taken without the random source and the position returns
    // to the last slot for the next cycle.
    if (currentPosition <= 0) {
        currentPosition = Size() - 1;
        currentItem = data[0];
        return currentItem;
    }
    const int i = random_->Range(0, currentPosition);
    currentItem = data[static_cast<std::size_t>(i)];
    data[static_cast<std::size_t>(i)] = data[static_cast<std::size_t>(currentPosition)];
    data[static_cast<std::size_t>(currentPosition)] = currentItem;
    --currentPosition;
    return currentItem;
}

}  // namespace rieles
