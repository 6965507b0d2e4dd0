/*
 * Flies pooled currency icons to their targets and handles the exchange of gems for gold.
 * CurrencyFXManager creates the icons once, and DoEffect gives each a start position, a picture
 * and a target. CurrencyFXObject::SetEnable then runs the flight and deactivates the icon at its
 * end. BotonCambiarGemas checks the price, triggers a gold burst and moves the balances through
 * MngCurrency.
 */
#include "wardrobe/CurrencyFX.h"

#include "services/LanguageManager.h"
#include "services/Popups.h"
#include "sharing/LinkAnalyticsManager.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "engine/core/Random.h"

namespace rieles {
namespace {

float DefaultRandom(float lo, float hi) { return Random::Global().Range(lo, hi); }

}  // namespace

void CurrencyFXObject::SetEnable(Transform* target) {
    static const std::function<float(float, float)> fallback = DefaultRandom;
    const auto& rand = random ? random : fallback;
    // The old sequence stops first, so that two never drive the same position.
    mySequence.Kill();
    Transform* self = &transform();
    const glm::vec3 sum = (self->Parent() ? self->Parent()->LocalPosition() : glm::vec3(0)) + self->LocalPosition();
    const float len = glm::length(sum);
    // A zero sum has no direction, and dividing by its length would give NaN. Otherwise a sum of
    // (3, 4, 0) gives (0.6, 0.8, 0), and a random 100 puts the burst point at (60, 80, 0).
    const glm::vec3 dir = len > 0 ? sum / len : glm::vec3(0);
    const glm::vec3 burst = dir * rand(50.f, 150.f);
    // The goal is read once in world space, while the burst point is a local position. A target
    // that moves later is not followed.
    const glm::vec3 goal = target ? target->Position() : self->Position();
    mySequence = Tweens::NewSequence();
    mySequence.SetTarget(this);
    mySequence.Append(Tweens::ToVector3([self] { return self->LocalPosition(); },
                                        [self](glm::vec3 p) { self->SetLocalPosition(p); }, burst, 0.5f));
    mySequence.Append(Tweens::ToVector3([self] { return self->Position(); },
                                        [self](glm::vec3 p) { self->SetPosition(p); }, goal, 0.5f)
                          .SetDelay(0.25f));
    GameObject* obj = gameObject();
    mySequence.OnComplete([obj] { obj->SetActive(false); });
}

void CurrencyFXObject::SetDisable() {
    mySequence.Kill();
    gameObject()->SetActive(false);
}

void CurrencyFXManager::Awake() {
    // A second manager removes itself before it creates any icons.
    if (instance_ && instance_ != this) {
        Destroy(this);
        return;
    }
    instance_ = this;
    // The default has to be in place before the loop, which copies it into each icon; DoEffect
    // also calls it without a check.
    if (!random) random = DefaultRandom;
    for (int i = 0; i < _amountToInstance; ++i) {
        GameObject* icon = GameObject::Instantiate(_currency, &transform(), false);
        if (auto* fx = icon->GetComponent<CurrencyFXObject>()) {
            fx->random = random;
            _allCurrency.push_back(fx);
        }
    }
}

void CurrencyFXManager::OnDestroy() {
    // A duplicate being destroyed must not clear the pointer to the live manager.
    if (instance_ == this) instance_ = nullptr;
}

void CurrencyFXManager::DoEffect() {
    if (playSound) playSound();
    for (auto* icon : _allCurrency) icon->SetDisable();
    bool anyIdle = false;
    for (auto* icon : _allCurrency) anyIdle |= !icon->gameObject()->ActiveSelf();
    // An empty pool ends here, after the sound has played.
    if (!anyIdle) return;
    const glm::vec3 own = transform().LocalPosition();
    for (auto* icon : _allCurrency) {
        // The scatter comes before SetEnable, which derives the burst direction from this
        // position.
        icon->transform().SetLocalPosition({own.x + random(-25.f, 25.f), own.y + random(-25.f, 25.f), 0.f});
        int kind = currentCurrency == CurrencyType::Gemas ? 1 : 0;
        // The draw is made per icon, so one burst can mix both kinds. Any type other than gems or
        // the mix shows gold.
        if (currentCurrency == CurrencyType::OroGemas) kind = random(0.f, 1.f) < 0.5f ? 0 : 1;
        icon->myImage = kind;
        icon->gameObject()->SetActive(true);
        icon->SetEnable(kind == 1 ? targetGemas : targetOro);
    }
}

void BotonCambiarGemas::Start() {
    gemasText = fmt::format("{}", GemasPrice);
    oroText = fmt::format("X{}", OroAmount);
}

void BotonCambiarGemas::OnBuy() {
    // A balance equal to the price is enough: 50 gems buy an offer of 50.
    if (MngCurrency::Gemas() < GemasPrice) {
        Popups::Instance().OpenPopUpMessage("No tienes suficientes gemas.", nullptr, true, Popups::kTriggerGeneral);
        return;
    }
    LinkAnalyticsManager::AddEventWithParameters(LinkAnalyticsManager::MONEDAS_COMPRADAS,
                                                 {{"OroValue", int64_t{OroAmount}}});
    Popups::Instance().OpenPopUpMessage(
        fmt::format("{} {} {}!", LanguageManager::Trad("shop_got"), OroAmount, LanguageManager::Trad("shop_of_gold")),
        [] {}, true, Popups::kTriggerCoin);
    if (auto* fx = CurrencyFXManager::Instance()) {
        fx->currentCurrency = CurrencyType::Oro;
        fx->DoEffect();
    }
    MngCurrency::RestGemas(GemasPrice);
    MngCurrency::AddMonedas(OroAmount);
}

}  // namespace rieles
