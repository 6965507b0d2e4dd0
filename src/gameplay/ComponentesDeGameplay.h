#pragma once
// The gameplay pieces as engine components, for scenes the engine runs (the window and whole-game runs).
//
// MngInputBasicoComponente is the persistent dispatcher object ("MngInputBasico"): every frame it hands the
// engine's touches and mouse to MngInputBasico — except while a gameplay scene runs, which dispatches them
// itself at the right step of its frame. EscenaGameplayComponente owns a gameplay scene and runs its frame
// (EscenaGameplay::PasoDeCuadro) in the engine's update with the engine's touches, mouse and rail keys, so
// the order of a gameplay frame does not depend on which component was created first; a bot, when given,
// feeds its touches through the engine's input injector, so they take the same road as a player's.

#include "engine/scene/SingleInstance.h"
#include "gameplay/Desfases.h"
#include "gameplay/EscenaGameplay.h"

#include <limits>
#include <memory>
#include <optional>

namespace rieles {

class MngInputBasicoComponente final : public SingleInstance<MngInputBasicoComponente> {
public:
    // Creates the persistent dispatcher object once (later calls do nothing).
    static void Inicializar();
    // The engine's mouse as the dispatcher reads it this frame.
    static EstadoMouse LeerMouse();
    // Gameplay scenes that dispatch the engine's input within their own frame.
    static inline int escenasQueDespachan = 0;

protected:
    void Update() override;
    void LateUpdate() override;

private:
    EstadoMouse mouse_;
};

class EscenaGameplayComponente final : public Component {
public:
    struct Config {
        EscenaGameplay::Opciones opciones;
        double anticipoPermitido = 1.0;
        double retrasoPermitido = 1.0;
        std::optional<BotAutoplay::Opciones> bot;
        // Sounds and analytics go to the game's audio manager and analytics door instead of the recorders.
        bool serviciosReales = true;
        bool guardarNivelDeUsuario = true;
        // The audio and visual offsets; the player's stored ones when not given.
        std::optional<Desfases> desfases;
        double ritmo = 1.0;  // the practice rate
        Practica practica;   // a practice run (its rate is `ritmo`)
    };
    EscenaGameplayComponente() = default;
    explicit EscenaGameplayComponente(Config c) : config(std::move(c)) {}

    Config config;

    // The scene exists from Awake on; it is built (level loaded, manager and keeper created) here, with the
    // doors of the parts built beside it. Absent audio and analytics doors go to the game's services when
    // `serviciosReales` is set. A scene nobody built is built with no other doors before its first frame.
    void Construir(PuertasDeGameplay puertas = {});
    EscenaGameplay* Escena() { return escena_.get(); }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    // The editor's rule for a level left when the app quits (an unnamed or empty one loses its file).
    void OnApplicationQuit() override;

private:
    std::unique_ptr<EscenaGameplay> escena_;
    double cubiertoHasta_ = std::numeric_limits<double>::infinity();  // the bot's presses went out up to here
    bool despacha_ = false;
    AudioDelAudioManager audio_;
    AnalyticsDelJuego analytics_;
};

}  // namespace rieles
