/*
 * Keeps five things in step with one stored category: the lit tab, the touch marker, the camera,
 * the carousel and the garments on the character. Tab clicks and keys both end in
 * ActivarCategoria, which switches the tabs and then passes the category on. Start applies the
 * stored choice once and connects the tabs, while OnEnable and OnDisable frame and release the
 * character each time the screen comes and goes.
 */
#include "menus/ropa/ControlSelectorRopa.h"

#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "menus/popups/PopupsManager.h"
#include "menus/ropa/ControlSliderRopa.h"
#include "progress/TransicionManager.h"
#include "services/audio/AudioManager.h"
#include "wardrobe/Ropa.h"

#include <algorithm>

namespace rieles {

// Read from the settings on first use only: -1 means not read yet, and later calls return the kept
// value.
int ControlSelectorRopa::IndiceCategoriaActual() {
    if (indiceCategoriaActual == -1) {
        // A stored value out of range (an edited file) falls back to the default.
        const int v = Settings::GetInt(kSetting, kCategoriaPorDefecto);
        indiceCategoriaActual = v >= 0 && v < static_cast<int>(kCategorias.size()) ? v : kCategoriaPorDefecto;
    }
    return indiceCategoriaActual;
}

void ControlSelectorRopa::IndiceCategoriaActual(int v) {
    indiceCategoriaActual = v;
    Settings::SetInt(kSetting, v);
}

// Covers every category, not just the chosen one, so callers need not know which one holds a
// preview.
void ControlSelectorRopa::ResetRopa() {
    for (Categoria c : kCategorias) MngSkin::CambiarRopa(MngSkin::PrendaActual(c), false, true);
}

void ControlSelectorRopa::Seleccionar(int indice, bool on) {
    if (indice >= 0 && indice < static_cast<int>(_screenSelectors.size()) && _screenSelectors[static_cast<std::size_t>(indice)])
        _screenSelectors[static_cast<std::size_t>(indice)]->EstadoBool(on);
}

void ControlSelectorRopa::Camara(int valor) {
    if (animatorCamara) animatorCamara->SetInteger(intPosicionCamara, valor);
}

void ControlSelectorRopa::Start() {
    const int actual = IndiceCategoriaActual();
    // A carousel that has not started yet only notes the category and takes its list in its own
    // Start.
    if (sliderRopa) sliderRopa->CategoriaActual(static_cast<Categoria>(actual));
    for (std::size_t i = 0; i < _screenSelectors.size(); ++i) {
        UIEstadoGenerico* tab = _screenSelectors[i];
        if (!tab) continue;
        tab->EstadoBool(static_cast<int>(i) == actual);
        if (auto* b = tab->gameObject()->GetComponent<Button>()) {
            const int indice = static_cast<int>(i);
            // The index is captured by value, as the loop variable is gone by the time of a click.
            b->onClick.AddListener([this, indice] { ActivarCategoria(indice); });
        }
    }
    MoverToque(actual);
}

void ControlSelectorRopa::OnEnable() {
    if (sliderRopa) sliderRopa->SetEnabled(true);
    Camara(IndiceCategoriaActual());
    // The wardrobe turn waits for the next Update instead of running inside the enabling.
    recienMostrado_ = true;
}

void ControlSelectorRopa::OnDisable() {
    ResetRopa();
    if (sliderRopa) sliderRopa->SetEnabled(false);
    Camara(-1);
}

// The previous index is read before it is overwritten. Choosing the lit tab again turns it off and
// on, then stops before any sound or camera move.
void ControlSelectorRopa::ActivarCategoria(int indice) {
    if (indice < 0 || indice >= static_cast<int>(kCategorias.size())) return;
    const int anterior = IndiceCategoriaActual();
    Seleccionar(anterior, false);
    IndiceCategoriaActual(indice);
    Seleccionar(indice, true);
    if (indice == anterior || !fxToqueDeBoton) return;
    if (resetRopaAlCambiarCategoria) ResetRopa();
    Camara(indice);
    if (AudioManager* a = AudioManager::Instance()) a->PlaySound(AudioId::CategoriaRopaBotones);
    // The touch effect sits on the tab and plays from its start: the marker grows out of the tab's middle.
    MoverToque(indice);
    toqueT_ = 0.0f;
    if (sliderRopa) sliderRopa->CategoriaActual(static_cast<Categoria>(indice));
}

void ControlSelectorRopa::MoverToque(int indice) {
    if (!fxToqueDeBoton || indice < 0 || indice >= static_cast<int>(_screenSelectors.size()) ||
        !_screenSelectors[static_cast<std::size_t>(indice)])
        return;
    if (auto* tab = _screenSelectors[static_cast<std::size_t>(indice)]->gameObject()->GetComponent<RectTransform>()) {
        // Anchors are fractions of the parent: a tab from 0.25 to 0.5 gives middle 0.375 and width
        // 0.25.
        toqueMedio_ = (tab->anchorMin.x + tab->anchorMax.x) * 0.5f;
        toqueAncho_ = tab->anchorMax.x - tab->anchorMin.x;
        AnimarToque(1.0f);
    }
}

// Scales the marker around its middle: at s = 0.3 that same tab gives 0.3375 to 0.4125. Callers
// check fxToqueDeBoton first.
void ControlSelectorRopa::AnimarToque(float s) {
    fxToqueDeBoton->anchorMin.x = toqueMedio_ - toqueAncho_ * 0.5f * s;
    fxToqueDeBoton->anchorMax.x = toqueMedio_ + toqueAncho_ * 0.5f * s;
}

void ControlSelectorRopa::Update() {
    if (recienMostrado_) {
        recienMostrado_ = false;
        if (animarVestuario) animarVestuario();
    }
    // toqueT_ starts at the full duration, so nothing grows until a tab is chosen. Halfway, at
    // 0.09 s, the scale is 0.65.
    if (fxToqueDeBoton && toqueT_ < kDuracionToque) {
        toqueT_ = std::min(kDuracionToque, toqueT_ + Time::UnscaledDeltaTime());
        AnimarToque(0.3f + 0.7f * toqueT_ / kDuracionToque);
    }
    if (TransicionManager::Bloqueado()) return;
    if (PopupsManager* p = PopupsManager::Instance(); p && p->PopUpOpened()) return;
    const int n = static_cast<int>(kCategorias.size());
    if (Input::GetKeyDown(KeyCode::PageUp) || Input::GetKeyDown(KeyCode::GamepadLeftShoulder))
        ActivarCategoria((IndiceCategoriaActual() + n - 1) % n);
    else if (Input::GetKeyDown(KeyCode::PageDown) || Input::GetKeyDown(KeyCode::GamepadRightShoulder))
        ActivarCategoria((IndiceCategoriaActual() + 1) % n);
}

}  // namespace rieles
