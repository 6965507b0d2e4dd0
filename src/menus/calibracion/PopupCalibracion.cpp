/*
 * Runs a tap-along calibration: a click track or a flashing marker runs on a level clock, taps are
 * converted to times on that clock, and the estimator turns them into errors and a proposed
 * offset. Opening and retrying both go through Empezar, which calls Parar first, so a run starts
 * from a stopped clock with no taps. Update then advances the clock, reads the frame's input and
 * redraws until the track nears its end. The proposal outlives the run and can still be accepted
 * afterwards. Closing, destroying or leaving for the options calls Parar, which drops the sound
 * and unmutes the menu theme.
 */
#include "menus/calibracion/PopupCalibracion.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioTimelineClock.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Focus.h"
#include "gameplay/Desfases.h"
#include "menus/popups/TextosDePopup.h"
#include "services/audio/AudioManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace rieles {
namespace {

using popups::Poner;
using popups::Sonar;
using popups::T;

// Signed whole milliseconds: 12.4 gives "+12" and -7.6 gives "-8". An exact negative zero is
// swapped for plain zero, so it prints as "+0".
std::string Ms(double ms) { return fmt::format("{:+.0f}", ms == 0.0 ? 0.0 : ms); }

// How bright the marker is `desde` seconds after a beat (negative: before it).
float Destello(double desde) {
    if (desde < 0.0) return 0.0f;
    // Exponential fade: 1 on the beat, about 0.37 after 0.09 s and about 0.05 after 0.27 s.
    return static_cast<float>(std::exp(-desde / 0.09));
}

// The marker's resting colour; Mostrar mixes from it towards kEncendido in the visual mode and
// kPulso in the audio mode.
constexpr Color kApagado{0.26f, 0.22f, 0.44f, 1.0f};
constexpr Color kEncendido{1.0f, 0.86f, 0.30f, 1.0f};
constexpr Color kPulso{0.36f, 0.88f, 0.42f, 1.0f};

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares
// AudioTimelineClock, and the unique_ptr needs the full type to destroy it.
PopupCalibracion::PopupCalibracion() = default;
PopupCalibracion::~PopupCalibracion() = default;

void PopupCalibracion::Awake() {
    teclado_.UsarAjustesDelJuego();
    idioma_ = LanguageManager::onChangeLanguage.Subscribe([this] { ChangeText(); });
    ChangeText();
}

void PopupCalibracion::OnDestroy() { Parar(); }

std::optional<double> PopupCalibracion::Valor() const {
    if (!propuesta_) return std::nullopt;
    const double v = std::round(propuesta_->desfaseMs);
    return v == 0.0 ? 0.0 : v;
}

void PopupCalibracion::ChangeText() {
    const bool audio = modo_ == ModoDeCalibracion::Audio;
    Poner(titleText, audio ? T("calib_title_audio", "Audio calibration") : T("calib_title_visual", "Visual calibration"));
    Poner(ayudaText, audio ? T("calib_help_audio", "Tap on every click: a rail key, Space, or a tap on this panel.")
                           : T("calib_help_visual", "No sound: tap each time the circle flashes (a rail key, Space, or a tap on this panel)."));
    Poner(aceptarText, T("calib_accept", "Accept"));
    Poner(repetirText, T("calib_retry", "Retry"));
    Poner(cancelarText, T("calib_cancel", "Cancel"));
    Mostrar();
}

void PopupCalibracion::OpenPopup() {
    Sonar(AudioId::SettingsButton);
    PopupBase::OpenPopup();
    teclado_.UsarAjustesDelJuego();
    // SetModo changes the mode without touching the texts, so they are written again here for the
    // mode about to run.
    ChangeText();
    Empezar();
}

void PopupCalibracion::ClosePopup() {
    Parar();
    PopupBase::ClosePopup();
}

void PopupCalibracion::Empezar() {
    // A retry can come in mid-run. Stopping first detaches the old sound before a new one replaces
    // it, and unmutes the theme so that the mute test below sees its real state.
    Parar();
    toques_.clear();
    errores_.clear();
    propuesta_.reset();
    terminado_ = false;
    const std::shared_ptr<AudioDevice> device = Audio::Device();
    pista_ = PistaDeClics::Para(device->GetMixer().SampleRate());
    reloj_.Duration(pista_.Duracion());
    reloj_.Time(0.0);
    // The visual mode skips this: Parar has left the clock without a source, so it runs on frame
    // time.
    if (modo_ == ModoDeCalibracion::Audio) {
        sonido_ = std::make_unique<AudioTimelineClock>(std::vector<ClipPtr>{pista_.Clip()}, device);
        sonido_->SetVolume(0.9f);
        reloj_.Linea().SetClock(sonido_.get());
    }
    // The menu's theme would cover the clicks, or lend its own beat to the flashes.
    if (AudioManager* a = AudioManager::Instance(); a && a->MainThemePlayer() && !a->MainThemePlayer()->_myAudioSource.Mute()) {
        a->MainThemePlayer()->ToggleMute(true);
        // Set only when this screen did the muting. A theme that was already muted fails the test
        // above and stays muted after Parar.
        temaSilenciado_ = true;
    }
    // The first step in Update is measured from here, so time spent before the run does not count.
    ultimoReal_ = Time::UnscaledTime();
    reloj_.Time(0.0);
    reloj_.Play();
    corriendo_ = true;
    Mostrar();
}

// May run twice in a row, as when closing is followed by destruction: with the flags down and the
// sound gone, the second call stops and unmutes nothing.
void PopupCalibracion::Parar() {
    if (corriendo_ || reloj_.IsPlaying()) reloj_.Stop();
    corriendo_ = false;
    // The clock holds a plain pointer to sonido_, so it must let go before the reset destroys the
    // object.
    reloj_.Linea().SetClock(nullptr);
    sonido_.reset();
    if (temaSilenciado_) {
        if (AudioManager* a = AudioManager::Instance(); a && a->MainThemePlayer()) a->MainThemePlayer()->ToggleMute(false);
        temaSilenciado_ = false;
    }
}

void PopupCalibracion::Update() {
    if (!corriendo_) return;
    // The clock first, then the frame's taps at their own stamps inside the step it took.
    const double ahora = Time::UnscaledTime();
    reloj_.Avanzar(ultimoReal_, ahora, Time::UnscaledDeltaTime());
    ultimoReal_ = ahora;
    LeerEntrada();
    if (reloj_.Time() >= pista_.Duracion() - PistaDeClics::kClicSegundos) {
        Parar();
        terminado_ = true;
    }
    Mostrar();
}

// No level fixes the number of rails here, so a key counts if it has a rail in the layout of some
// count from 2 to 6; a negative result means it has none.
bool PopupCalibracion::EsTeclaDeToque(KeyCode k) const {
    if (k == KeyCode::Space) return true;
    for (int r = 2; r <= 6; ++r)
        if (teclado_.RielDeTecla(r, k) >= 0) return true;
    return false;
}

void PopupCalibracion::LeerEntrada() {
    for (const Input::KeyChange& c : Input::KeyChanges()) {
        if (!c.down) continue;
        // The controller's buttons tap (its back button is not the pop-up's back meanwhile): Back leaves.
        if (c.key == KeyCode::GamepadBack) return Cancelar();
        if (EsTeclaDeToque(c.key)) Toque(c.time);
    }
    // A press on the panel that is not on one of its buttons; the mouse only when no finger touched.
    auto* canvas = panel ? panel->gameObject()->GetComponentInParent<Canvas>() : nullptr;
    auto enElPanel = [&](glm::vec2 pantalla) {
        if (!canvas || !panel) return false;
        // Input positions are in screen units, while the panel's rectangle and the raycast work in
        // canvas units.
        const glm::vec2 p = canvas->ScreenToCanvas(pantalla);
        if (!panel->WorldRect().Contains(p)) return false;
        Graphic* g = canvas->Raycast(p);
        // A graphic under a Selectable belongs to a control and keeps its press; plain graphics or
        // empty panel count as a tap.
        return !g || !g->gameObject()->GetComponentInParent<Selectable>();
    };
    const auto toques = Input::TouchesInOrder();
    for (const Touch& t : toques)
        if (t.phase == TouchPhase::Began && enElPanel(t.position)) Toque(t.time);
    if (toques.empty())
        for (const Touch& t : Input::MouseInOrder())
            if (t.phase == TouchPhase::Began && enElPanel(t.position)) Toque(t.time);
    // Rail keys that are also the controller's buttons press no button of the pop-up meanwhile.
    UiFocus::PadUsedByGame();
}

void PopupCalibracion::Toque(double tiempoReal) {
    if (corriendo_) ToqueEnReloj(reloj_.TiempoEnInstante(tiempoReal));
}

void PopupCalibracion::ToqueEnReloj(double tiempo) {
    if (!corriendo_) return;
    toques_.push_back(tiempo);
    // Both results are worked out again from the whole list at each tap, so the proposal may move
    // as taps arrive. The counter shows the size of errores_, not of toques_.
    errores_ = EstimadorDeDesfase::Errores(toques_, pista_.beats);
    propuesta_ = EstimadorDeDesfase::Estimar(errores_);
}

void PopupCalibracion::Mostrar() {
    Poner(contadorText, T("calib_taps", "Taps: {} (at least {})",
                          {std::to_string(Toques()), std::to_string(EstimadorDeDesfase::kToquesMinimos)}));
    const Desfases guardados = Desfases::Guardados();
    const bool audio = modo_ == ModoDeCalibracion::Audio;
    Poner(actualText, audio ? T("calib_now_audio", "Audio offset now: {} ms", {Ms(guardados.audioMs)})
                            : T("calib_now_visual", "Visual offset now: {} ms", {Ms(guardados.visualMs)}));
    // A proposal takes precedence, even while the track still runs; the "not enough" text needs a
    // finished track without one.
    if (propuesta_) {
        Poner(resultadoText, T("calib_result", "Proposed offset: {} ms (spread ±{} ms; taps left out: {})",
                               {Ms(*Valor()), fmt::format("{:.0f}", propuesta_->dispersionMs),
                                std::to_string(propuesta_->descartados)}));
    } else if (terminado_) {
        Poner(resultadoText, T("calib_not_enough", "Not enough steady taps: press Retry and tap on every beat."));
    } else {
        // With the first beat at 1.0 s the text shows while the clock is below 0.8 s. Without
        // beats the limit is -0.2, so a clock at zero shows nothing.
        Poner(resultadoText, reloj_.Time() < (pista_.beats.empty() ? 0.0 : pista_.beats.front()) - 0.2
                                 ? T("calib_ready", "Get ready…")
                                 : "");
    }
    if (aceptar) aceptar->SetInteractable(propuesta_.has_value());
    // The marker: lit on the beat at the frame nearest to it, fading over a tenth of a second. Beside the
    // clicks it is drawn ahead by the visual offset, as notes are, so it looks on the beat it sounds on.
    if (marcador) {
        const double adelanto = audio ? guardados.visualMs / 1000.0 : 0.0;
        // Half a frame is added to pick the nearest frame: at 60 frames a second, a frame at 0.993
        // s counts as about 1.001 and already lights a beat at 1.0.
        const double t = reloj_.Time() + static_cast<double>(Time::UnscaledDeltaTime()) * 0.5 + adelanto;
        float luz = 0.0f;
        if (corriendo_) {
            // upper_bound finds the first beat after t, so the one before it is the latest
            // reached; ahead of the first beat the marker stays dark.
            const auto it = std::upper_bound(pista_.beats.begin(), pista_.beats.end(), t);
            if (it != pista_.beats.begin()) luz = Destello(t - *(it - 1));
        }
        const Color on = audio ? kPulso : kEncendido;
        marcador->color = {kApagado.r + (on.r - kApagado.r) * luz, kApagado.g + (on.g - kApagado.g) * luz,
                           kApagado.b + (on.b - kApagado.b) * luz, 1.0f};
        const float escala = 1.0f + (audio ? 0.18f : 0.08f) * luz;
        marcador->rect()->scale = {escala, escala};
    }
}

void PopupCalibracion::Aceptar() {
    const auto v = Valor();
    if (!v) return;
    Sonar(AudioId::SettingsButton);
    std::string why;
    const bool ok = modo_ == ModoDeCalibracion::Audio ? Desfases::GuardarAudio(*v, &why) : Desfases::GuardarVisual(*v, &why);
    if (!ok) {
        Poner(resultadoText, why);
        return;
    }
    VolverAOpciones();
}

void PopupCalibracion::Repetir() {
    Sonar(AudioId::SettingsButton);
    Empezar();
}

void PopupCalibracion::Cancelar() {
    Sonar(AudioId::SettingsButton);
    VolverAOpciones();
}

void PopupCalibracion::VolverAOpciones() {
    Parar();
    // Without a manager the base version closes the pop-up directly, as Parar has already run.
    if (PopupsManager* m = PopupsManager::Instance()) m->OpenPopUpOptions();
    else PopupBase::ClosePopup();
}

}  // namespace rieles
