/*
 * Lets gameplay code run in a test without a real display, renderer, analytics or audio. Each
 * override appends to the list of its own recorder, as text or as a sound id, and two recorders
 * also keep the last state asked for. A test hands Puertas() to the code it exercises and reads
 * the recorders afterwards. The lists are separate, so order is known within one recorder but not
 * between two.
 */
#pragma once
// Recording stand-ins for the doors of a gameplay scene: every call is kept, in order, so a test can read
// what gameplay asked of the display, the renderer, analytics and audio.

#include "gameplay/Puertos.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rieles {

// Every call in the order it arrived, as text ("SwitchUI", "ActualizarNotasPerdidas 2", ...).
class RegistroDeLlamadas {
public:
    std::vector<std::string> llamadas;
    // Compares whole entries, arguments included: after ActualizarNotasPerdidas(2),
    // "ActualizarNotasPerdidas 2" counts 1 and "ActualizarNotasPerdidas" counts 0.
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
    // Repeated calls with the same value are logged too, so the list shows redundant calls that
    // `visible` alone would hide.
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
    // Parameters are joined in the order given: event "fin" with a=1 and b=2 becomes "fin a=1
    // b=2". A test that compares the text therefore also fixes that order.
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

// One of each, and the doors that lead to them.
struct GrabadoresDeGameplay {
    UIGameplayGrabador ui;
    RielesRendererGrabador renderer;
    AnalyticsGrabador analytics;
    AudioGrabador audio;
    CameraShake shake;
    // The result holds the addresses of this object's members, so this object must outlive the
    // code that uses the doors and must not be moved meanwhile.
    PuertasDeGameplay Puertas() {
        PuertasDeGameplay p;
        p.UIgameplay = &ui;
        p.gameRielesRenderer = &renderer;
        p.analytics = &analytics;
        p.audio = &audio;
        p.cameraShake = &shake;
        return p;
    }
};

}  // namespace rieles
