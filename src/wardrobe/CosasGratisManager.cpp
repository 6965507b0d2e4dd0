/*
 * Runs a timed chain of rewards whose index, start time and active flag are kept in GlobalData,
 * while the reward flags and the caption are rebuilt from them. Start resumes a stored chain or
 * lays out a fresh one. SetActiveNext moves the open flag along, and its first call starts the
 * clock. Update then drives Actualizar, which rewrites the caption or hands over to Reiniciar once
 * the period has passed.
 */
#include "wardrobe/CosasGratisManager.h"

#include "engine/core/Time.h"
#include "progress/GlobalData.h"
#include "services/LanguageManager.h"
#include "services/NotificationManager.h"

#include <fmt/format.h>

namespace rieles {

std::string FormatoHoras(std::chrono::seconds s) {
    if (s.count() < 0) s = std::chrono::seconds(0);
    const long long t = s.count();
    // The hours wrap at a day: 90061 s is 25 h, 1 min and 1 s, and gives "01:01:01".
    return fmt::format("{:02}:{:02}:{:02}", (t / 3600) % 24, (t / 60) % 60, t % 60);
}

void CosasGratisManager::Recordatorio(int minutos) {
    if (auto* n = NotificationManager::Instance()) n->SetNewNotification(minutos, kRecordatorio);
}

void CosasGratisManager::Start() {
    std::fill(rewards.begin(), rewards.end(), false);
    const FechaLocal now = ahora();
    const auto total = std::chrono::hours(timeToRestart);
    if (GlobalData::RewardChainActivated()) {
        FechaLocal inicio = GlobalData::InitialRewardTime();
        if (inicio > now) {
            // The clock went back past the period's start: the period starts over from now.
            inicio = now;
            GlobalData::InitialRewardTime(inicio);
        }
        // Elapsed time is cut down to whole minutes, so the reminder rounds up: 90 s into a 4-hour
        // period it is set for 240 - 1 = 239 minutes.
        const auto pasados = std::chrono::duration_cast<std::chrono::minutes>(now - inicio);
        if (now - inicio < total) Recordatorio(static_cast<int>((total - pasados).count()));
        const int indice = GlobalData::CurrentRewardIndex();
        if (indice >= 0 && indice < static_cast<int>(rewards.size())) rewards[static_cast<std::size_t>(indice)] = true;
        // Must be set before Actualizar, which returns at once without it. That call also resets
        // the chain if the period ran out in the meantime.
        corriendo_ = true;
        Actualizar();
        return;
    }
    GlobalData::CurrentRewardIndex(0);
    timeLeft.clear();
    if (!rewards.empty()) rewards[0] = true;
}

void CosasGratisManager::SetActiveNext() {
    // Only the first gift stamps the start time; later ones leave the running period as it is.
    if (!GlobalData::RewardChainActivated()) {
        GlobalData::RewardChainActivated(true);
        GlobalData::InitialRewardTime(ahora());
        Recordatorio(timeToRestart * 60);
        corriendo_ = true;
    }
    const int indice = GlobalData::CurrentRewardIndex();
    if (indice >= 0 && indice < static_cast<int>(rewards.size())) rewards[static_cast<std::size_t>(indice)] = false;
    // The index may go one past the end. With three rewards, taking the one at index 2 stores 3
    // and leaves no flag set until Reiniciar.
    GlobalData::CurrentRewardIndex(indice + 1);
    if (indice + 1 >= 0 && indice + 1 < static_cast<int>(rewards.size())) rewards[static_cast<std::size_t>(indice + 1)] = true;
    Actualizar();
}

void CosasGratisManager::Reiniciar() {
    timeLeft.clear();
    corriendo_ = false;
    GlobalData::CurrentRewardIndex(0);
    GlobalData::RewardChainActivated(false);
    std::fill(rewards.begin(), rewards.end(), false);
    if (!rewards.empty()) rewards[0] = true;
}

void CosasGratisManager::Actualizar() {
    if (!corriendo_) return;
    const FechaLocal now = ahora();
    FechaLocal inicio = GlobalData::InitialRewardTime();
    if (inicio > now) {
        inicio = now;  // the clock went back while the period ran
        GlobalData::InitialRewardTime(inicio);
    }
    const auto total = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::hours(timeToRestart));
    const auto pasados = std::chrono::duration_cast<std::chrono::seconds>(now - inicio);
    if (pasados >= total) {
        Reiniciar();
        return;
    }
    // At least one second is left here, because a finished period has already returned above.
    timeLeft = LanguageManager::Trad("free_stuff_restarts_in") + " " + FormatoHoras(total - pasados);
}

void CosasGratisManager::Update() {
    // The caption refreshes twice a second; the wall clock decides when the period ends.
    if (!corriendo_ || Time::GameTime() < siguiente_) return;
    siguiente_ = Time::GameTime() + 0.5;
    Actualizar();
}

}  // namespace rieles
