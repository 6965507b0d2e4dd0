#pragma once
// The doors through which gameplay reaches the parts of the game built above or beside it: the heads-up
// display, the rails renderer, the analytics door, the audio manager, the camera shake, the level clock and
// the camera. Each is a small interface; a scene is built from one PuertasDeGameplay naming all of them
// (tests hand in the recording stand-ins of tests/support/Grabadores.h).

#include "services/audio/AudioData.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rieles {

class IUIGameplay {
public:
    virtual ~IUIGameplay() = default;
    virtual void SwitchUI() = 0;
    virtual void DesactivarKaioken() = 0;
    virtual void MarcarObjetivoCompletado() = 0;
    virtual void MarcarObjetivoFallado() = 0;
    virtual void ActualizarNotasPerdidas(int32_t cuentaMiss) = 0;
    virtual void DesactivarBtnPausa() = 0;
    virtual void ActivarBtnPausa() = 0;
    // The editor's ways out: back to the menu, or the scene again (for the level chosen now).
    virtual void NavegarAtras() {}
    virtual void Replay() {}
    // A message for the player (already in their language); by default the pop-up door's message.
    virtual void MostrarMensaje(const std::string& texto);
};

class IRielesRenderer {
public:
    virtual ~IRielesRenderer() = default;
    virtual void SetVisible(bool visible) = 0;
    // What the editor's erase mode reads: the range of note indices in view (false when there is none),
    // the notes' radius, and where a moment of a rail is drawn, in the zero-line marker's space.
    virtual bool IndicesVisibles(int32_t& menor, int32_t& mayor) const {
        (void)menor;
        (void)mayor;
        return false;
    }
    virtual float RadioNotas() const { return 0.0f; }
    virtual glm::vec3 PosicionEnDestino(double segundo, int32_t riel) const {
        (void)segundo;
        (void)riel;
        return glm::vec3(0.0f);
    }
    // The notes changed under the renderer: it finds the range in view again.
    virtual void InvalidarVisibles() {}
};

// A text parameter of an analytics event.
using ParametroAnalytics = std::pair<std::string, std::string>;

class IAnalyticsGameplay {
public:
    virtual ~IAnalyticsGameplay() = default;
    virtual void AddLevelBegin(const std::string& nombreCancion, int32_t numeroNivel, int32_t numeroDificultad) = 0;
    virtual void AddEventWithParameters(const std::string& evento, const std::vector<ParametroAnalytics>& params) = 0;
};

class IAudioGameplay {
public:
    virtual ~IAudioGameplay() = default;
    virtual void PlaySound(AudioId id) = 0;
};

struct CameraShake {
    float shakeAmount = 0.0f;
};

class IDirector;
class Camera;

// Every door of one gameplay scene, handed over once when the scene is built. A null door is absent: nothing
// is shown, drawn, played, reported or shaken through it. The clock and the camera default to the scene's own.
struct PuertasDeGameplay {
    IUIGameplay* UIgameplay = nullptr;
    IRielesRenderer* gameRielesRenderer = nullptr;
    IAudioGameplay* audio = nullptr;
    IAnalyticsGameplay* analytics = nullptr;
    CameraShake* cameraShake = nullptr;
    IDirector* director = nullptr;
    Camera* camara = nullptr;
};

// --- The real services ------------------------------------------------------------------------------------

// Plays through the audio manager's single instance; nothing when there is none.
class AudioDelAudioManager final : public IAudioGameplay {
public:
    void PlaySound(AudioId id) override;
};

// Reports through the analytics door.
class AnalyticsDelJuego final : public IAnalyticsGameplay {
public:
    void AddLevelBegin(const std::string& nombreCancion, int32_t numeroNivel, int32_t numeroDificultad) override;
    void AddEventWithParameters(const std::string& evento, const std::vector<ParametroAnalytics>& params) override;
};

}  // namespace rieles
