#pragma once
// The doors through which gameplay reaches the parts of the game built above or beside it: the heads-up
// display, the rails renderer, the analytics door, the audio manager and the camera shake. Each is a small
// interface the scene wires to the real component; the recording stand-ins below keep every call visible to
// tests (and serve headless runs where the real component is absent).

#include "services/audio/AudioData.h"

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
};

class IRielesRenderer {
public:
    virtual ~IRielesRenderer() = default;
    virtual void SetVisible(bool visible) = 0;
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

// --- Recording stand-ins ----------------------------------------------------------------------------------

// Every call in the order it arrived, as text ("SwitchUI", "ActualizarNotasPerdidas 2", ...).
class RegistroDeLlamadas {
public:
    std::vector<std::string> llamadas;
    int Contar(const std::string& llamada) const {
        int n = 0;
        for (const auto& l : llamadas) n += l == llamada;
        return n;
    }
};

class UIGameplayGrabador final : public IUIGameplay, public RegistroDeLlamadas {
public:
    bool botonPausaVisible = true;
    void SwitchUI() override { llamadas.push_back("SwitchUI"); }
    void DesactivarKaioken() override { llamadas.push_back("DesactivarKaioken"); }
    void MarcarObjetivoCompletado() override { llamadas.push_back("MarcarObjetivoCompletado"); }
    void MarcarObjetivoFallado() override { llamadas.push_back("MarcarObjetivoFallado"); }
    void ActualizarNotasPerdidas(int32_t n) override {
        llamadas.push_back("ActualizarNotasPerdidas " + std::to_string(n));
    }
    void DesactivarBtnPausa() override {
        botonPausaVisible = false;
        llamadas.push_back("DesactivarBtnPausa");
    }
    void ActivarBtnPausa() override {
        botonPausaVisible = true;
        llamadas.push_back("ActivarBtnPausa");
    }
};

class RielesRendererGrabador final : public IRielesRenderer, public RegistroDeLlamadas {
public:
    bool visible = true;
    void SetVisible(bool v) override {
        visible = v;
        llamadas.push_back(v ? "Mostrar" : "Ocultar");
    }
};

class AnalyticsGrabador final : public IAnalyticsGameplay, public RegistroDeLlamadas {
public:
    void AddLevelBegin(const std::string& cancion, int32_t nivel, int32_t dificultad) override {
        llamadas.push_back("AddLevelBegin " + cancion + " " + std::to_string(nivel) + " " +
                           std::to_string(dificultad));
    }
    void AddEventWithParameters(const std::string& evento, const std::vector<ParametroAnalytics>& params) override {
        std::string s = evento;
        for (const auto& [k, v] : params) s += " " + k + "=" + v;
        llamadas.push_back(s);
    }
};

class AudioGrabador final : public IAudioGameplay {
public:
    std::vector<AudioId> sonidos;
    void PlaySound(AudioId id) override { sonidos.push_back(id); }
    int Contar(AudioId id) const {
        int n = 0;
        for (auto s : sonidos) n += s == id;
        return n;
    }
};

}  // namespace rieles
