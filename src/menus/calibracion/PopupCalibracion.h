#pragma once
// The calibration screen, reached from the options. Audio: a metronome click track plays through the game's
// mixer (every click on its sample frame, see PistaDeClics) with a beat marker; visual: the marker flashes on
// every beat and nothing sounds. The player taps along — a rail key, Space, a click or a touch on the panel
// away from its buttons — and each tap is timed at its input's own stamp on the screen's clock (the click
// track's heard position; the frame clock in the visual mode). From 16 taps on, the median error of the taps
// (those far from the rest left out) is proposed with the spread; Accept stores it as the audio or visual
// offset, Retry starts the track again and Cancel leaves the setting as it was.

#include "gameplay/RelojDeNivel.h"
#include "gameplay/TecladoRieles.h"
#include "menus/calibracion/EstimadorDeDesfase.h"
#include "menus/calibracion/PistaDeClics.h"
#include "menus/popups/PopupsManager.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rieles {

class AudioTimelineClock;

enum class ModoDeCalibracion { Audio = 0, Visual = 1 };

class PopupCalibracion : public PopupBase, public IText {
public:
    Text *titleText = nullptr, *ayudaText = nullptr, *contadorText = nullptr, *resultadoText = nullptr,
         *actualText = nullptr, *aceptarText = nullptr, *repetirText = nullptr, *cancelarText = nullptr;
    Image* marcador = nullptr;  // the beat marker
    Button *aceptar = nullptr, *repetir = nullptr, *cancelar = nullptr;

    PopupCalibracion();
    ~PopupCalibracion() override;

    void SetModo(ModoDeCalibracion m) { modo_ = m; }
    ModoDeCalibracion Modo() const { return modo_; }

    void OpenPopup() override;
    void ClosePopup() override;
    void ChangeText() override;

    // Stores the proposal as the mode's offset and goes back to the options (nothing to store: nothing).
    void Aceptar();
    // The track again from the start, with no taps.
    void Repetir();
    // Back to the options with the setting unchanged.
    void Cancelar();
    // A tap at a moment of real time (the input's stamp, in the frame clock's base).
    void Toque(double tiempoReal);
    // A tap at a moment of the screen's clock.
    void ToqueEnReloj(double tiempo);

    bool Corriendo() const { return corriendo_; }
    // The screen's clock: seconds of the click track (heard position) or of the flashing marker.
    double Tiempo() const { return reloj_.Time(); }
    const PistaDeClics& Pista() const { return pista_; }
    // The taps measured against a beat so far, and the proposal once there are enough of them.
    int Toques() const { return static_cast<int>(errores_.size()); }
    const std::optional<EstimacionDeDesfase>& Propuesta() const { return propuesta_; }
    // The offset Accept stores (the proposal to the millisecond).
    std::optional<double> Valor() const;
    // The click track's clock source while the audio mode runs (none otherwise).
    AudioTimelineClock* Sonido() const { return sonido_.get(); }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Empezar();
    void Parar();
    void LeerEntrada();
    bool EsTeclaDeToque(KeyCode k) const;
    void Mostrar();
    void VolverAOpciones();

    ModoDeCalibracion modo_ = ModoDeCalibracion::Audio;
    RelojDeNivel reloj_;
    std::unique_ptr<AudioTimelineClock> sonido_;
    PistaDeClics pista_ = PistaDeClics::Para(48000);
    std::vector<double> toques_;   // clock times of the taps
    std::vector<double> errores_;  // their errors against the nearest beat (ms)
    std::optional<EstimacionDeDesfase> propuesta_;
    double ultimoReal_ = 0.0;
    bool corriendo_ = false;
    bool terminado_ = false;  // the track reached its end
    bool temaSilenciado_ = false;
    TecladoRieles teclado_;
    Subscription idioma_;
};

}  // namespace rieles
