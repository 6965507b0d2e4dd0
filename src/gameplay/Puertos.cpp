/*
 * Hands gameplay's requests to the real services: messages to the pop-ups, sounds to the audio
 * manager and events to link analytics, with no state kept here.
 */
#include "gameplay/Puertos.h"

#include "services/Popups.h"
#include "services/audio/AudioManager.h"
#include "sharing/LinkAnalyticsManager.h"

namespace rieles {

void IUIGameplay::MostrarMensaje(const std::string& texto) {
    Popups::Instance().OpenPopUpMessage(texto, {}, true, Popups::kTriggerGeneral);
}

void AudioDelAudioManager::PlaySound(AudioId id) {
    if (AudioManager* m = AudioManager::Instance()) m->PlaySound(id);
}

void AnalyticsDelJuego::AddLevelBegin(const std::string& nombreCancion, int32_t numeroNivel, int32_t numeroDificultad) {
    LinkAnalyticsManager::AddLevelBegin(nombreCancion, numeroNivel, numeroDificultad);
}

void AnalyticsDelJuego::AddEventWithParameters(const std::string& evento, const std::vector<ParametroAnalytics>& params) {
    // The analytics manager takes its own parameter type, so the pairs are copied into it; that
    // copy is then moved on, leaving the caller's list untouched.
    std::vector<ParametroAnalitico> p;
    p.reserve(params.size());
    for (const auto& [k, v] : params) p.push_back({k, v});
    LinkAnalyticsManager::AddEventWithParameters(evento, std::move(p));
}

}  // namespace rieles
