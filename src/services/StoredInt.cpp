/*
 * Ties a reader and a writer to one settings key, each closure holding its own copy of the key.
 */
#include "services/StoredInt.h"

#include "engine/core/Settings.h"

namespace rieles {

StoredInt StoredInt::Setting(std::string key) {
    return {[key]() -> std::optional<int> {
                if (!Settings::HasKey(key)) return std::nullopt;
                return Settings::GetInt(key);
            },
            [key](int v) { Settings::SetInt(key, v); }};
}

}  // namespace rieles
