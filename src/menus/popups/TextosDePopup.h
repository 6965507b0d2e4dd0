#pragma once
// Small helpers the pop-ups share: a text set only when the object is there, a sound of the game's audio
// manager when there is one, and a translated text with its values filled in.

#include "engine/ui/Ui.h"
#include "services/LanguageManager.h"
#include "services/audio/AudioManager.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace rieles::popups {

inline void Poner(Text* t, const std::string& s) {
    if (t) t->SetText(s);
}

inline void Sonar(AudioId id) {
    if (AudioManager* a = AudioManager::Instance()) a->PlaySound(id);
}

// The table's text for `clave` (`respaldo` while the table has none) with its "{}" filled by `valores`.
inline std::string T(std::string_view clave, std::string_view respaldo, std::initializer_list<std::string_view> valores = {}) {
    return LanguageManager::TradCon(clave, respaldo, valores);
}

}  // namespace rieles::popups
