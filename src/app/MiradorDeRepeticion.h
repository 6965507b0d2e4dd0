#pragma once
// Watching a run again in the window: a replay is played into the gameplay scene through the same input path
// (its input events handed to the frame at their stamps, each frame with the run's own step and clock), while
// the song plays along; a "Replay" tag and a button back to the results sit over the display, which takes no
// presses or keys meanwhile. When the replay ends (or the player skips to its end) every judgement, the score,
// the combo and the life are compared with the recorded run, and the outcome shows on screen and in the log.

#include "engine/core/Event.h"
#include "engine/scene/GameObject.h"
#include "gameplay/replay/GrabadorDeRepeticion.h"

#include <memory>
#include <string>

namespace rieles {
class AudioTimelineClock;
class Button;
class EscenaGameplay;
class GameObject;
class Image;
class SongData;
class Text;
}  // namespace rieles

namespace rieles::app {

class MiradorDeRepeticion final : public Component {
public:
    // Add it to an object of its own after the display and the pop-ups are built: it draws over them.
    MiradorDeRepeticion(EscenaGameplay& escena, std::shared_ptr<const Repeticion> rep);
    MiradorDeRepeticion(const MiradorDeRepeticion&) = delete;
    MiradorDeRepeticion& operator=(const MiradorDeRepeticion&) = delete;
    ~MiradorDeRepeticion() override;

    ReproductorDeRepeticion& Reproductor() { return reproductor_; }
    // Starts the playback (the scene is built); false with the reason when the level is not the replay's.
    [[nodiscard]] bool Empezar(const SongData* cancion, std::string* why);

    bool Terminada() const { return terminada_; }
    bool Coincide() const { return coincide_; }
    const std::string& Diferencia() const { return diferencia_; }
    // Plays the rest of the replay at once (no song) and shows how it ended.
    void IrAlFinal();

    Button* BotonSalir() const { return salir_; }
    Text* Veredicto() const { return veredicto_; }

protected:
    void Awake() override;
    void Update() override;
    void LateUpdate() override;

private:
    void Terminar();
    void SeguirCancion();

    EscenaGameplay& escena_;
    std::shared_ptr<const Repeticion> rep_;
    ReproductorDeRepeticion reproductor_;
    std::unique_ptr<AudioTimelineClock> cancion_;
    bool cancionSuena_ = false;
    float velocidad_ = 1.0f;
    bool terminada_ = false, coincide_ = false;
    std::string diferencia_;
    GameObject* bloqueo_ = nullptr;
    GameObject* barra_ = nullptr;
    Button* salir_ = nullptr;
    Image* veredictoFondo_ = nullptr;
    Text* veredicto_ = nullptr;
};

}  // namespace rieles::app
