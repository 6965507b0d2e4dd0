#pragma once
// The gameplay scene of a song, built from the global state's chosen level (a campaign level or the user
// level): the gameplay pieces, the rails renderer with its camera, the song streamed and driving the clock,
// the feedback and hit effects and the heads-up display, whose back, replay and next-level actions go through
// the transition, the end screens' messages and the currency flight. The level clock starts when the entrance
// transition ends. The win screen stores a campaign level's result (the better of the stored and the new one)
// and pays; the first win of a level makes the menu's carousel step on to the next level. A level or song that
// cannot be loaded goes back to the menu, which shows why.
//
// A level whose first note comes within two seconds of the start begins with a count-in on the song's beat
// grid: the notes travel in while the clock waits at zero, and the clock and the song start on the count's
// end.
//
// Keys: Esc or P pause and resume; on the end-of-level screen Esc goes back to the menu (a win's gold still on
// offer is paid first) and Return goes on: it opens and collects the prize chest, takes the gold, then plays
// the next level after a campaign win, or a replay otherwise. An open message or a break card keeps the keys.

#include "app/SongAudio.h"
#include "engine/core/Event.h"
#include "engine/scene/GameObject.h"
#include "gameplay/Puertos.h"
#include "gameplay/practica/Practica.h"
#include "presentation/effects/ConstruirEfectos.h"
#include "presentation/hud/IdentidadDeCancion.h"

#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <memory>
#include <string>
#include <vector>

namespace rieles {
class EscenaGameplay;
class EscenaGameplayComponente;
class Button;
class EscenaPlayfield;
class LevelData;
class NivelDeCampania;
class GameRielesRendererComponente;
class UIGameplay;
}

namespace rieles {
class GrabadorDeRepeticion;
struct Repeticion;
}

namespace rieles::app {

class MiradorDeRepeticion;

class EscenaDeCancion final : public Component {
public:
    struct Opciones {
        bool autoplay = false;              // the bot plays
        float segundosBotEnFinal = 2.0f;    // then looks at the end-of-level screen this long and goes back
        bool botVuelveAlMenu = true;
        bool teclas = true;                 // Esc / P pause, and the end-of-level keys
        bool guardarNivelDeUsuario = true;  // a user level is written to the player's level folder
        // The campaign level `nivelDe` read ahead (by the scene's builder, while the transition covers the
        // screen); the manager uses it while that is the level to play.
        std::shared_ptr<const LevelData> nivelPreparado;
        const NivelDeCampania* nivelDe = nullptr;
        // Where the display's back, replay and next-level actions go (default: a transition to the scene).
        std::function<void(const std::string& escena)> transicion;
    };
    EscenaDeCancion();
    explicit EscenaDeCancion(Opciones o);
    ~EscenaDeCancion() override;
    Opciones opciones;

    EscenaGameplay* Escena() const;
    UIGameplay* Hud() const { return hud_; }
    EscenaPlayfield* Playfield() const { return playfield_.get(); }
    // The song heard (null without audio files).
    SongAudio* Cancion() const { return cancion_.get(); }
    // Why the level could not be played (empty when it plays).
    const std::string& Error() const { return error_; }

    // Registers one gameplay scene under this name.
    static void Registrar(const std::string& nombreDeEscena);

    // The replay of the run just finished (a player's run in the window; none for the bot's), kept when the
    // run ended: the end screens' "watch replay" plays it again.
    std::shared_ptr<const Repeticion> RepeticionTerminada() const { return terminada_; }
    // Plays the finished run again through the transition: the next song scene watches it.
    void MirarRepeticion();
    // The next song scene built watches this replay instead of being played (nothing is recorded, stored or
    // paid there).
    static void MirarAlConstruir(std::shared_ptr<const Repeticion> rep);
    // The watching in this scene, when it watches a replay.
    MiradorDeRepeticion* Mirador() const { return mirador_; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    void Fallar(std::string why);
    void Encuadrar(glm::ivec2 size);
    void EmpezarCuenta();
    void AvanzarCuenta();
    Routine VolverAlMenu();
    Routine PrecargarPrecision();

    EscenaGameplayComponente* juego_ = nullptr;
    std::unique_ptr<EscenaPlayfield> playfield_;
    GameRielesRendererComponente* rieles_ = nullptr;
    std::unique_ptr<SongAudio> cancion_;
    UIGameplay* hud_ = nullptr;
    AudioDelAudioManager sonidos_;
    EfectosDeNotas efectos_;
    Subscription finTransicion_;
    glm::ivec2 encuadrado_{0, 0};
    Ref<Component> sacudida_;  // the camera shake (a CameraShakeDeCamara), which carries the camera
    float longitud_ = 12.0f;
    double finEn_ = -1.0;
    bool botVolvio_ = false;
    std::string error_;
    // The run's replay, kept in the data folder when the run ends or the scene goes.
    std::unique_ptr<GrabadorDeRepeticion> grabador_;
    Subscription ganoRepeticion_;
    void GuardarRepeticion(bool record);
    std::shared_ptr<const Repeticion> terminada_;
    MiradorDeRepeticion* mirador_ = nullptr;
    bool mirandoPedido_ = false;
    void MostrarBotonesDeRepeticion();
    std::vector<Button*> BotonesDeRepeticion() const;
    // The lead-in: its counts, when it began (real time) and, without a transition, when it may begin.
    CuentaDeEntrada cuenta_;
    double inicioCuenta_ = -1.0, esperaCuenta_ = -1.0;
    bool contando_ = false, cuentaEnPantalla_ = false;
    CuentaAtras* textoCuenta_ = nullptr;
    // The practice this run plays (inactive: a normal run).
    Practica practica_;
    // The level card's practice: the pop-up opens first (when the entrance ends), the clock starts on its
    // Start practice, and Cancel goes back to the menu.
    void PrepararEleccion(bool bajoTransicion);
    void AbrirEleccion();
    bool preguntar_ = false;
    double abrirEleccionEn_ = -1.0;
    // This scene's last navigation went to a song scene: a practice chosen for the next start stays for it.
    bool entregaEleccion_ = false;
};

}  // namespace rieles::app
