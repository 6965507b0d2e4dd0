/*
 * Shows and changes the key and controller button of each rail for a chosen rail count. Pressing a
 * rail's button starts a wait through Esperar; Update then feeds key presses to Tecla, which
 * binds, refuses or cancels. The wait is held in esperando_ and comes with a back holder in
 * UiFocus, so it should be ended through Soltar, which drops both. Methods change the state first
 * and then call Mostrar, which redraws the whole pop-up from it.
 */
#include "menus/popups/PopupTeclas.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Focus.h"
#include "menus/HojaDeMenus.h"
#include "menus/popups/TextosDePopup.h"
#include "services/audio/AudioManager.h"

namespace rieles {
namespace {

using popups::Poner;
using popups::Sonar;
using popups::T;

void Fondo(Button* b, Color c) {
    if (b && b->targetGraphic) b->targetGraphic->color = c;
}

constexpr Color kElegido = menus::kAcento;
constexpr Color kEsperando = menus::kAviso;

}  // namespace

void PopupTeclas::Awake() {
    teclado_.UsarAjustesDelJuego();
    idioma_ = LanguageManager::onChangeLanguage.Subscribe([this] { ChangeText(); });
    ChangeText();
}

// The back holder captures this object, so a wait still going on must be ended before the object
// disappears.
void PopupTeclas::OnDestroy() { Soltar(); }

void PopupTeclas::ChangeText() {
    Poner(titleText, T("keys_title", "Rail keys"));
    Poner(ayudaText, T("keys_help", "Press a rail's button, then the key or controller button for it."));
    Poner(rielesText, T("keys_rails", "Rails"));
    Poner(restablecerText, T("keys_reset", "Reset to defaults"));
    Mostrar();
}

void PopupTeclas::OpenPopup() {
    Sonar(AudioId::SettingsButton);
    PopupBase::OpenPopup();
    teclado_.UsarAjustesDelJuego();  // the settings may have changed since
    esperando_ = -1;
    estado_.clear();
    ChangeText();
}

void PopupTeclas::ClosePopup() {
    // Ending the wait here gives Esc its usual meaning back for whatever is shown next.
    Soltar();
    PopupBase::ClosePopup();
}

void PopupTeclas::ElegirRieles(int n) {
    if (n < kMinRieles || n > kMaxRieles) return;
    Sonar(AudioId::SettingsButton);
    // The waiting rail may not exist in the new count: rail 6 of 6 has no place among 4. The wait
    // therefore ends before rieles_ changes.
    Soltar();
    rieles_ = n;
    estado_.clear();
    Mostrar();
}

void PopupTeclas::Esperar(int riel) {
    if (riel < 0 || riel >= rieles_) return;
    if (riel == esperando_) return;  // the same rail's button again (Return on it): still waiting
    Sonar(AudioId::SettingsButton);
    // Choosing another rail during a wait simply moves it; nothing is bound for the one left
    // behind.
    esperando_ = riel;
    // The frame is noted so that Update can tell the press that started the wait from the answer
    // to it.
    desdeCuadro_ = Time::FrameCount();
    estado_ = T("keys_wait", "Press a key for rail {} — Esc cancels", {std::to_string(riel + 1)});
    // Esc (and the controller's back button) answer this wait instead of closing the pop-up, and the
    // controller's buttons bind instead of pressing buttons.
    UiFocus::SetBackHolder([this] { return esperando_ >= 0; });
    UiFocus::PadUsedByGame();
    UiFocus::Set(rieles[static_cast<std::size_t>(riel)]);
    Mostrar();
}

void PopupTeclas::Soltar() {
    if (esperando_ < 0) return;
    esperando_ = -1;
    UiFocus::SetBackHolder({});
}

void PopupTeclas::Tecla(KeyCode k) {
    if (esperando_ < 0 || k == KeyCode::None) return;
    // Copied because Soltar sets esperando_ to -1, while the messages still need the rail. They
    // count from 1, so index 2 is shown as rail 3.
    const int riel = esperando_;
    std::string why;
    // The assignment is tried before Esc is looked at, so the reason for a refused Esc or Back
    // comes from the same place as the others. Any other refused key shows its reason above the
    // prompt and the wait continues.
    if (teclado_.AsignarTecla(rieles_, riel, k, &why)) {
        Sonar(AudioId::SettingsButton);
        estado_ = T("keys_bound", "Rail {} is now {}", {std::to_string(riel + 1), TecladoRieles::NombreDeTecla(k)});
        Soltar();
    } else if (k == KeyCode::Escape || k == KeyCode::GamepadBack) {
        estado_ = why;  // the wait ends, nothing changed
        Soltar();
    } else {
        estado_ = why + "\n" + T("keys_wait", "Press a key for rail {} — Esc cancels", {std::to_string(riel + 1)});
    }
    Mostrar();
}

void PopupTeclas::Restablecer() {
    Sonar(AudioId::SettingsButton);
    Soltar();
    // Only the bindings of the rail count on show are reset; the other counts are not touched by
    // this call.
    teclado_.Restablecer(rieles_);
    estado_ = T("keys_reset_done", "The {} rails have their default keys again", {std::to_string(rieles_)});
    Mostrar();
}

void PopupTeclas::Update() {
    if (esperando_ < 0) return;
    // Repeated in every frame of the wait, and before the early return below, so that the
    // controller is claimed in the first frame too.
    UiFocus::PadUsedByGame();
    // The key that pressed the rail's button (Return, the controller's A) is not the one it waits for.
    if (Time::FrameCount() == desdeCuadro_) return;
    for (const Input::KeyChange& c : Input::KeyChanges()) {
        if (!c.down) continue;
        Tecla(c.key);
        // Once a key has ended the wait, the rest of this frame's presses are left alone.
        if (esperando_ < 0) break;
    }
}

void PopupTeclas::Mostrar() {
    for (int n = kMinRieles; n <= kMaxRieles; ++n)
        Fondo(cantidades[static_cast<std::size_t>(n - kMinRieles)], n == rieles_ ? kElegido : menus::kPanelClaro);
    for (int r = 0; r < kMaxRieles; ++r) {
        Button* b = rieles[static_cast<std::size_t>(r)];
        if (!b) continue;
        // Buttons beyond the chosen count are hidden, not just left blank: with 4 rails, indices 4
        // and 5 go inactive.
        b->gameObject()->SetActive(r < rieles_);
        if (r >= rieles_) continue;
        Fondo(b, r == esperando_ ? kEsperando : menus::kPanelClaro);
        std::string s = T("keys_rail", "Rail {}", {std::to_string(r + 1)}) + ":  ";
        if (r == esperando_) {
            s += "…";
        } else {
            // Slot 0 holds the keyboard key and slot 1 the controller button, which is left out of
            // the label when it is None.
            s += TecladoRieles::NombreDeTecla(teclado_.TeclaDeRiel(rieles_, r, 0));
            const KeyCode boton = teclado_.TeclaDeRiel(rieles_, r, 1);
            if (boton != KeyCode::None) s += "   ·   " + TecladoRieles::NombreDeTecla(boton);
        }
        Poner(rielText[static_cast<std::size_t>(r)], s);
    }
    Poner(estadoText, estado_);
    // The message right under the last rail shown.
    if (estadoText && rieles[0])
        estadoText->rect()->anchoredPosition.y = rieles[0]->GetComponent<RectTransform>()->anchoredPosition.y -
                                                 90.0f * static_cast<float>(rieles_) - 4.0f;
}

}  // namespace rieles
