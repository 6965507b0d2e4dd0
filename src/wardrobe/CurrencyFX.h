#pragma once
// The currency flight effect: a burst of coin or gem icons that fly from the effect's place to the currency
// bar's counters whenever currency is granted. The icons are made once and reused; a new burst stops every
// icon of the last one first. Each icon bursts outward for 0.5 s, waits 0.25 s and flies 0.5 s to its counter.

#include "engine/anim/Tween.h"
#include "engine/scene/GameObject.h"
#include "wardrobe/MngCurrency.h"

#include <functional>
#include <vector>

namespace rieles {

class CurrencyFXObject : public Component {
public:
    // Which picture the icon shows: 0 the gold icon, 1 the gem icon (the bar's sprites).
    int myImage = 0;
    Sequence mySequence;
    // Uniform random float in [lo, hi]; the effect hands in its own.
    std::function<float(float, float)> random;

    void SetEnable(Transform* target);
    void SetDisable();

protected:
    void OnDestroy() override { mySequence.Kill(); }
};

class CurrencyFXManager : public Component {
public:
    static CurrencyFXManager* Instance() { return instance_; }

    Prefab _currency;  // one flying icon (the recipe must add a CurrencyFXObject)
    int _amountToInstance = 0;
    Transform* targetOro = nullptr;
    Transform* targetGemas = nullptr;
    std::vector<CurrencyFXObject*> _allCurrency;
    CurrencyType currentCurrency = CurrencyType::Oro;
    // Uniform random float in [lo, hi]; by default the engine's random source.
    std::function<float(float, float)> random;
    // Plays the burst's sound (the audio manager's `JuntarMonedas`); set by the scene.
    std::function<void()> playSound;

    void DoEffect();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline CurrencyFXManager* instance_ = nullptr;
};

// One exchange offer of the shop: `GemasPrice` gems for `OroAmount` gold.
class BotonCambiarGemas : public Component {
public:
    int32_t GemasPrice = 0;
    int32_t OroAmount = 0;
    std::string gemasText;
    std::string oroText;

    void OnBuy();

protected:
    void Start() override;
};

}  // namespace rieles
