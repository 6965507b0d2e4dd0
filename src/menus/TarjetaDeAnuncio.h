#pragma once
// The desktop's break card on screen: a persistent top canvas, drawn over the menus and the gameplay, that
// shows the card the break cards' worker is counting down (its text, the seconds left and a close button)
// and hides itself when no card runs. Closing asks the worker to end the card; a rewarded card closed before
// its end is a cancel.

#include "engine/core/Event.h"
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

    void Cerrar();

protected:
    void Start() override;
    void LateUpdate() override;

private:
    Subscription idioma_;  // the tips follow the language
};

// The card's canvas (made once; later calls return the one that exists).
TarjetaDeAnuncio* ConstruirTarjetaDeAnuncio(glm::ivec2 pantalla = {0, 0});

// The game tips the cards show, in the current language ("ad_tip_0", "ad_tip_1", ... while they exist).
std::vector<std::string> TextosDeTarjeta();

}  // namespace rieles
