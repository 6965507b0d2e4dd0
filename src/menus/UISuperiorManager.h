#pragma once
// The currency bar at the top of every scene: gold and gems as plain numbers. One for the whole run (a later
// copy destroys itself); the currency store tells it of every change, the menu shows it, the gameplay screen
// hides it while a level is played and shows it on a win.

#include "engine/core/Event.h"
#include "engine/scene/SingleInstance.h"
#include "engine/ui/Ui.h"

namespace rieles {

class UISuperiorManager final : public SingleInstance<UISuperiorManager> {
public:
    Text* oroText = nullptr;
    Text* gemasText = nullptr;
    GameObject* currencyObj = nullptr;

    void Show();
    void Hide();
    void UpdateOro();
    void UpdateGemas();
    bool Visible() const { return currencyObj && currencyObj->ActiveSelf(); }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Subscription oro_, gemas_;
};

}  // namespace rieles
