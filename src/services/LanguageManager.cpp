/*
 * Holds the current language and the text table as static state and answers look-ups from them.
 * StartManager picks the language first and loads the table second, so a language is set even when
 * the table can't be read. Every change passes through SetIndex, which keeps the index and the
 * language code in step. Trad looks up a text and TradCon fills values into it.
 */
#include "services/LanguageManager.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>

namespace rieles {

bool LanguageManager::StartManager(Store store, std::string_view deviceLanguage, std::string_view tableJson) {
    store_ = std::move(store);
    std::optional<int> stored = store_.read ? store_.read() : std::nullopt;
    languageAssigned = stored.has_value();
    // An index outside the list, such as 5 with two languages, is logged, and the device language
    // is stored over it.
    if (stored && *stored >= 0 && *stored < static_cast<int>(languages.size())) {
        SetIndex(*stored);
    } else {
        if (stored) Log::Warning("stored language index {} is not a language; using the device language", *stored);
        AssignLangFromDevice(deviceLanguage);
    }

    dicTranslation.clear();
    auto table = nlohmann::json::parse(tableJson, nullptr, false);
    if (!table.is_object()) {
        Log::Error("the translation table \"Languages\" cannot be read");
        return false;
    }
    for (auto& [key, texts] : table.items()) {
        // Malformed entries and texts that aren't strings are skipped, so one bad entry doesn't
        // cost the whole table.
        if (!texts.is_object()) continue;
        auto& entry = dicTranslation[key];
        for (auto& [lang, text] : texts.items())
            if (text.is_string()) entry[lang] = text.get<std::string>();
    }
    return true;
}

bool LanguageManager::StartManager() {
    std::string err;
    auto text = Files::ReadFile(Paths::AssetsDir() / "Languages.json", &err);
    if (!text) Log::Error("cannot load the translation table: {}", err);
    // An unreadable file is passed on as empty text, which fails to parse: the result is false,
    // but the language is still chosen.
    return StartManager(StoredInt::Setting(KEY_LANGUAGE_MODIFY), DeviceLanguageFromEnvironment(),
                        text ? *text : std::string{}) &&
           text;
}

void LanguageManager::AssignLangFromDevice(std::string_view deviceLanguage) {
    SetIndex(IsSpanish(deviceLanguage) ? 1 : 0);
    if (store_.write) store_.write(currentIndex);
    languageAssigned = true;
}

void LanguageManager::ChangeLanguage() {
    // Wraps around: 0 goes to 1, and 1 back to 0.
    SetIndex((currentIndex + 1) % static_cast<int>(languages.size()));
    // Stored before listeners run; they already see the new language.
    if (store_.write) store_.write(currentIndex);
    onChangeLanguage.Invoke();
}

// Returns a reference into the table or to a static string, so don't keep it across StartManager,
// which clears the table.
const std::string& LanguageManager::Trad(std::string_view key) {
    static const std::string noWord = kNoWord;
    auto it = dicTranslation.find(key);
    if (it == dicTranslation.end()) return noWord;
    auto text = it->second.find(currentLang);
    if (text != it->second.end()) return text->second;
    // An entry without the current language falls back to English, then to "No Word".
    auto en = it->second.find("en");
    return en != it->second.end() ? en->second : noWord;
}

std::string LanguageManager::TradCon(std::string_view key, std::string_view fallback,
                                     std::initializer_list<std::string_view> values) {
    const std::string& t = Trad(key);
    std::string s = t.empty() || t == kNoWord ? std::string(fallback) : t;
    std::size_t at = 0;
    for (std::string_view v : values) {
        // The search resumes after the inserted value, so "{}" inside a value isn't filled. "Level
        // {}" with 3 and 10 gives "Level 3 10".
        const std::size_t p = s.find("{}", at);
        if (p == std::string::npos) {
            s.append(" ").append(v);
            at = s.size();
            continue;
        }
        s.replace(p, 2, v);
        at = p + v.size();
    }
    return s;
}

std::string LanguageManager::DeviceLanguageFromEnvironment() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return {};
}

// "es", "ES" and "es_AR.UTF-8" match; "est" doesn't, as a third letter makes it another code.
bool LanguageManager::IsSpanish(std::string_view tag) {
    return tag.size() >= 2 && std::tolower(static_cast<unsigned char>(tag[0])) == 'e' &&
           std::tolower(static_cast<unsigned char>(tag[1])) == 's' &&
           (tag.size() == 2 || !std::isalpha(static_cast<unsigned char>(tag[2])));
}

// The index must lie within languages; it isn't checked here.
void LanguageManager::SetIndex(int index) {
    currentIndex = index;
    currentLang = languages[static_cast<std::size_t>(index)];
}

}  // namespace rieles
