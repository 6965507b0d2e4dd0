#pragma once
// Localisation: every text the player reads is looked up by key in the "Languages" table, in English ("en")
// or Spanish ("es"). The language is the stored choice ("languageModify"), or the device language the first
// time; switching stores the choice at once and tells every registered text holder to refresh.

#include "engine/core/Event.h"
#include "services/StoredInt.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles {

class LanguageManager {
public:
    static constexpr const char* KEY_LANGUAGE_MODIFY = "languageModify";
    static constexpr const char* kNoWord = "No Word";

    // Where the chosen language index is kept.
    using Store = StoredInt;

    // Chooses the language and loads the table from `tableJson` (the "Languages" resource). `deviceLanguage`
    // is the system's language tag ("es_AR.UTF-8", "fr", ...). Returns false with a logged error when the
    // table cannot be read; look-ups then answer "No Word".
    static bool StartManager(Store store, std::string_view deviceLanguage, std::string_view tableJson);
    // The same with the game's own sources: the setting "languageModify", the environment and the
    // "Languages" table in the assets folder.
    static bool StartManager();

    static void AssignLangFromDevice(std::string_view deviceLanguage);
    static void ChangeLanguage();
    static const std::string& Trad(std::string_view key);
    // The table's text for `key` (`fallback` while the table has none) with each "{}" in it replaced by the
    // next of `values`, in order; values left over are appended after a space.
    static std::string TradCon(std::string_view key, std::string_view fallback,
                               std::initializer_list<std::string_view> values = {});
    static bool IsCurrentLanguageEnglish() { return currentLang == "en"; }
    static const std::string& GetCurrentLanguage() { return currentLang; }

    // The system language from LC_ALL, LC_MESSAGES or LANG, in that order ("" when none is set).
    static std::string DeviceLanguageFromEnvironment();
    static bool IsSpanish(std::string_view deviceLanguage);

    static inline std::vector<std::string> languages{"en", "es"};
    static inline int currentIndex = 0;
    static inline std::string currentLang;
    static inline bool languageAssigned = false;
    static inline std::map<std::string, std::map<std::string, std::string>, std::less<>> dicTranslation;
    static inline Event<> onChangeLanguage;

private:
    static void SetIndex(int index);
    static inline Store store_;
};

// A component with texts of its own: `ChangeText` sets them all again from the table. Implementers register
// ChangeText with LanguageManager::onChangeLanguage when they start and remove it when destroyed.
class IText {
public:
    virtual ~IText() = default;
    virtual void ChangeText() = 0;
};

}  // namespace rieles
