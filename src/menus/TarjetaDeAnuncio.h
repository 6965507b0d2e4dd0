#pragma once
// The desktop's break card on screen: a persistent top canvas, drawn over the menus and the gameplay, that
// shows the card the break cards' worker is counting down (its text, the seconds left and a close button)
// and hides itself when no card runs. Closing asks the worker to end the card; a rewarded card closed before
// its end is a cancel. While a card shows, the back key (Escape, a controller's B or Back) is the card's: it
// closes the card and reaches nothing under it, and the keyboard focus stays on the card's close button.

#include "engine/core/Event.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SingleInstance.h"
#include "engine/ui/Ui.h"

#include <string>
#include <vector>

namespace rieles {

namespace platform { class BreakCards; }

class TarjetaDeAnuncio final : public SingleInstance<TarjetaDeAnuncio> {
public:
    platform::BreakCards* cards = nullptr;  // none: AdManager's
    GameObject* contenido = nullptr;
    Text* texto = nullptr;
    Text* segundos = nullptr;
    Text* titulo = nullptr;
    Text* textoCerrar = nullptr;
    Image* barra = nullptr;  // the countdown's progress, as a horizontal fill
    Button* botonCerrar = nullptr;

    void Cerrar();

    // Whether a card shows now.
    bool Mostrando() const;

protected:
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    Subscription idioma_;  // the tips follow the language
    Ref<GameObject> ambitoAnterior_;  // the focus scope before the card (gone with its object)
    bool tomoElFoco_ = false;
};

// The card's canvas (made once; later calls return the one that exists).
TarjetaDeAnuncio* ConstruirTarjetaDeAnuncio(glm::ivec2 pantalla = {0, 0});

// The game tips the cards show, in the current language ("ad_tip_0", "ad_tip_1", ... while they exist).
std::vector<std::string> TextosDeTarjeta();

}  // namespace rieles
