#pragma once
// The prize chest shown on the first win of a campaign level that carries a prize: gold, gems or a garment,
// with its picture and text. The first touch opens it, a touch after that closes it (each once); the win
// animation starts after the close, 0.7 s later for gold and gems, at once for a garment.
//
// The prize is paid (and saved) as the chest appears, before anything shows it: the level's first win is
// already stored then, so a player who leaves before touching the chest still has the prize. The close
// plays the currency flight.

#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"
#include "gameplay/Puertos.h"
#include "progress/CampaniaData.h"

#include <functional>
#include <memory>
#include <string>

namespace rieles {

class PopPremioExtra : public Component {
public:
    bool opened = false;
    bool hided = false;
    float segundosAlCerrar = 0.7f;

    // --- Scene references (each optional).
    IAudioGameplay* audio = nullptr;
    Text *textTitulo = nullptr, *textPremio = nullptr, *textIndicacion = nullptr;
    Image* imagenPremio = nullptr;  // the prize's picture
    Image* cofre = nullptr;         // the chest itself
    GameObject* contPremio = nullptr;  // picture and text, revealed by the opening
    Button* botonTocar = nullptr;   // the whole chest area
    Animator animator;              // "cofre_reward", then "cofre_reward_abierto"

    // A garment's preview picture by its catalogue path (the character's resources when empty).
    std::function<std::shared_ptr<Texture>(const std::string&)> cargarVistaPrevia;
    // Runs once, when the chest has gone: the win screen's animation.
    std::function<void()> alTerminar;

    // Shows the chest for this prize (and pays it).
    void Mostrar(const Premiodata& premio);
    void Tocar();
    const Premiodata& Premio() const { return premio_; }
    // The text for a prize, in the current language.
    static std::string TextoDelPremio(const Premiodata& premio);

protected:
    void Start() override;
    void Update() override;

private:
    void Pagar();
    void Cerrar();
    Premiodata premio_;
    float apagarEn_ = -1.0f;  // seconds left until the chest switches off
};

}  // namespace rieles
