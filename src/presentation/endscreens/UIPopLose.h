#pragma once
// The lose screen of a level. Losing through an objective other than the missed-notes count offers no
// revive (a revive could not change that outcome): the objective's text, replay and menu. Otherwise, once
// per attempt, it offers a revive for a rewarded video, worded for the way the level was lost (too many
// missed notes, or life ran out); refusing, or a second loss after the revive, shows replay and menu.

#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"
#include "gameplay/Puertos.h"
#include "presentation/endscreens/Recompensas.h"

#include <functional>
#include <string>

namespace rieles {

class MngGameplay;
class MngVidaYPuntos;

class UIPopLose : public Component, public EnlaceDeJuego {
public:
    // A revive was taken on this attempt (the pop-up lives as long as the scene, so a replay starts without).
    bool revived = false;
    // The run shown is a replay being watched: no revive is offered and nothing is reported (the replay
    // revives by itself where the run did).
    bool soloMirar = false;
    // Called each time the end of the attempt shows (replay and menu, no revive left).
    std::function<void()> alMostrarFinales;

    // --- Scene references (each optional).
    IAudioGameplay* audio = nullptr;
    Text* textTitulo = nullptr;         // why the level was lost
    Text* textObjetivo = nullptr;       // the objective's own text (objective lost)
    Text* textTryAgain = nullptr;
    GameObject* grupoRevivir = nullptr;
    Button *botonRevivir = nullptr, *botonNoRevivir = nullptr;
    Text *textRevivir = nullptr, *textNoRevivir = nullptr;
    GameObject* contBotonesFinales = nullptr;  // replay and menu (the display's)
    Button* botonReplay = nullptr;             // the focus once only replay and menu remain
    Button* botonVerRepeticion = nullptr;      // "watch replay", beside them (the scene wires it)

    MostrarVideoReward mostrarVideoReward;  // the advertising wrapper when empty

    void Revivir();
    void NoRevivir();
    void MostrarBotonesNoRevivir();

    // Whether the revive is on offer now.
    bool OfreceRevivir() const { return grupoRevivir && grupoRevivir->ActiveSelf(); }

protected:
    void Start() override;
    void OnEnable() override;

private:
    void Mostrar();
    void OnReward();
    static void Mostrar(GameObject* o, bool on) {
        if (o) o->SetActive(on);
    }
    static void Mostrar(Text* t, bool on) {
        if (t) t->gameObject()->SetActive(on);
    }
    bool esperandoVideo_ = false;
};

}  // namespace rieles
