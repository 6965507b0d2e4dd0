#pragma once
// The shop's row of free gifts over the persistent CosasGratisManager: one BotonDeReward per gift, in the
// chain's order, and the countdown caption of the waiting period. A button's gift is taken by watching a
// rewarded advertisement (AdManager::ShowVideoReward); the gift is paid out and saved when the reward is
// earned, and the chain moves on only when the player closes the reward's message. The gift with AdBlock
// also holds interstitials back for ten minutes.

#include "engine/core/Event.h"
#include "engine/ui/Ui.h"

#include <functional>
#include <string>
#include <vector>

namespace rieles {

class UICosasGratis;

class BotonDeReward final : public Component {
public:
    static constexpr float kSinAnuncios = 600.0f;  // seconds without interstitials after the AdBlock gift

    int rewardOro = 0;
    int rewardGemas = 0;
    bool AdBlock = false;
    GameObject* contActivo = nullptr;
    GameObject* contInactivo = nullptr;
    CanvasGroup* grupo = nullptr;  // fades the button's images and texts while it is locked
    Image* flechita = nullptr;
    Color spFlechitaOn{0.36f, 0.88f, 0.42f, 1.0f}, spFlechitaOff{0.50f, 0.48f, 0.60f, 1.0f};
    Text* textBloqueado = nullptr;
    Text* textObtener = nullptr;
    UICosasGratis* uiCosasGratis = nullptr;
    bool active = false;
    float alphaValue = 0.5f;

    void OnButton();
    void OnReward();
    void OnFail();
    void OnCancel();
    void SetActiveNext();
    void SetActiveNextAdBlock();
    void UpdateState(bool state);
    void SetActive();
    void SetDeactivate();
    void ChangeText();

protected:
    void Start() override;

private:
    Subscription idioma_;
};

class UICosasGratis final : public Component {
public:
    std::vector<BotonDeReward*> rewards;
    Text* restartText = nullptr;

    // The gift was taken: the manager moves the chain on, then the buttons follow.
    void SetActiveNext();
    void UpdateThings();

protected:
    void Start() override;
    void Update() override { UpdateThings(); }
};

// The chest that shows while the gifts can be opened (no waiting period runs).
class CofreCosasGratis final : public Component {
public:
    GameObject* cofre = nullptr;

protected:
    void Update() override;
};

// One gift of the chain as the game offers it.
struct RegaloGratis {
    int oro = 0;
    int gemas = 0;
    bool adBlock = false;
};
// The chain's gifts and its waiting period, from assets/freegifts.json (a built-in chain when it is missing
// or unreadable).
struct CadenaDeRegalos {
    std::vector<RegaloGratis> regalos;
    int horas = 4;
};
CadenaDeRegalos CargarCadenaDeRegalos();
CadenaDeRegalos CadenaDesdeJson(const std::string& texto);

// Builds the gift row (and its chest) on a menu screen.
UICosasGratis* ConstruirCosasGratis(Transform* pantalla, const std::vector<RegaloGratis>& regalos);

}  // namespace rieles
