#pragma once
// An int kept somewhere: the stored settings in the game, a plain variable in tests. The services that keep
// one small choice (language, graphics quality) read and write it through this.

#include <functional>
#include <optional>
#include <string>

namespace rieles {

struct StoredInt {
    std::function<std::optional<int>()> read;  // nothing when no value is stored
    std::function<void(int)> write;

    // The stored setting `key`.
    static StoredInt Setting(std::string key);
};

}  // namespace rieles
