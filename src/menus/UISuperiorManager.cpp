/*
 * Mirrors the balances of MngCurrency into two texts, written once at Start and again on each
 * change event. Show and Hide switch only the container, so the numbers keep following while
 * hidden.
 */
#include "menus/UISuperiorManager.h"

#include "wardrobe/MngCurrency.h"

#include <string>

namespace rieles {

void UISuperiorManager::Start() {
    MngCurrency::StartManager();
    UpdateOro();
    UpdateGemas();
    // The event's value is ignored; the balance is read again from the store.
    oro_ = MngCurrency::AlCambiarOro.Subscribe([this](int32_t) { UpdateOro(); });
    gemas_ = MngCurrency::AlCambiarGemas.Subscribe([this](int32_t) { UpdateGemas(); });
}

void UISuperiorManager::OnDestroy() {
    // The handlers capture this, so they must not outlive it.
    oro_.Reset();
    gemas_.Reset();
}

void UISuperiorManager::Show() {
    if (IsDestroyed() || IsDestroyPending()) return;
    if (currencyObj) currencyObj->SetActive(true);
}

void UISuperiorManager::Hide() {
    if (IsDestroyed() || IsDestroyPending()) return;
    if (currencyObj) currencyObj->SetActive(false);
}

void UISuperiorManager::UpdateOro() {
    if (oroText) oroText->SetText(std::to_string(MngCurrency::Monedas()));
}

void UISuperiorManager::UpdateGemas() {
    if (gemasText) gemasText->SetText(std::to_string(MngCurrency::Gemas()));
}

}  // namespace rieles
