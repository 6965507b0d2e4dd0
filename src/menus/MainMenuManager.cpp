/*
 * Turns tab clicks, drags, flicks and the back key into moves between the menu's screens.
 * ChangeActiveScreen is where these paths meet: it swaps the active screen and tab, then MoveTo
 * slides the container and the colour band. Update polls the back key before the pointer, while
 * LateUpdate keeps the container's width and resting position in step with the view. Three flags
 * tie the steps together: _canSwipe holds flicks back, while _dragging and moviendo_ stop
 * LateUpdate from recentring a container that is being moved.
 */
#include "menus/MainMenuManager.h"

#include "menus/ControlSliderNiveles.h"

#include "engine/anim/Tween.h"
#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Focus.h"
#include "engine/render/Material.h"
#include "progress/TransicionManager.h"
#include "services/LanguageManager.h"
#include "services/audio/AudioManager.h"

#include <algorithm>
#include <cmath>

namespace rieles {
namespace {

void Sonido(AudioId id) {
    if (AudioManager* a = AudioManager::Instance()) a->PlaySound(id);
}

}  // namespace

// Undoes the setter's mapping, so a tween can start from wherever the band is now. With five tabs,
// a stored x of 0.3 gives (0.3 - 0.1) / 0.8 = 0.25. An unset global counts as the middle.
float MainMenuManager::OffsetColorFondo() const {
    const float s = static_cast<float>(std::max<std::size_t>(_screenSelectors.size(), 1));
    const float e = 0.5f / s;
    const float x = ShaderGlobals::GetVector(SHADER_FONDO_OFFSET).value_or(glm::vec4(0.5f)).x;
    return std::clamp((x - e) / (1.0f - 2.0f * e), 0.0f, 1.0f);
}

void MainMenuManager::OffsetColorFondo(float v) {
    const float s = static_cast<float>(std::max<std::size_t>(_screenSelectors.size(), 1));
    // Half a tab's share of the band: the ends 0 and 1 land on the centres of the first and last
    // shares, not on the edges. With five tabs e is 0.1, so v = 0.25 is stored as 0.1 + 0.8 * 0.25
    // = 0.3.
    const float e = 0.5f / s;
    const float x = e + (1.0f - 2.0f * e) * std::clamp(v, 0.0f, 1.0f);
    ShaderGlobals::SetVector(SHADER_FONDO_OFFSET, {x, 0.0f, 0.0f, 0.0f});
}

void MainMenuManager::Start() {
    for (std::size_t i = 0; i < _screenSelectors.size(); ++i) {
        if (_screenSelectors[i]) _screenSelectors[i]->EstadoBool(false);
        if (i < _botonesSelectores.size() && _botonesSelectores[i]) {
            const int index = static_cast<int>(i);
            _botonesSelectores[i]->onClick.AddListener([this, index] { ChangeActiveScreen(index); });
        }
    }
    // The instant MoveTo below returns before it reaches the band, so the band's starting place is
    // set here.
    OffsetColorFondo(0.5f);
    // Scales the field itself, so the default 6 becomes 30 pixels; running this twice would scale
    // it twice.
    _minDragDistance *= 5.0f;

    // If _activoInicial is not in the list, index 0 stays selected and no screen is opened.
    _actualScreenIndex = 0;
    _activoActual = nullptr;
    for (int i = 0; i < ScreenCount(); ++i) {
        PantallaDeMenu* p = _activarDesactivarEstos[static_cast<std::size_t>(i)];
        if (!p) continue;
        if (p == _activoInicial) {
            _actualScreenIndex = i;
            _activoActual = p;
            p->gameObject()->SetActive(true);
        } else {
            p->gameObject()->SetActive(false);
        }
    }
    Seleccionar(_actualScreenIndex, true);
    if (_activoActual) _activoActual->SetEnabled(true);
    MoveTo(_actualScreenIndex, true);
}

void MainMenuManager::OnDestroy() {
    // The band tween is targeted at this object and the slide at the container, so both need
    // killing; their callbacks hold raw pointers.
    Tweens::Kill(this);
    Tweens::Kill(_screensContainer);
}

float MainMenuManager::CanvasScale() const {
    if (!_screensContainer) return 1.0f;
    if (auto* c = _screensContainer->gameObject()->GetComponentInParent<Canvas>()) return c->ScaleFactor();
    return 1.0f;
}

float MainMenuManager::ViewWidth() const {
    if (!_screensContainer) return 0.0f;
    RectTransform* padre = _screensContainer->ParentRect();
    return padre ? padre->WorldRect().Size().x : 0.0f;
}

float MainMenuManager::ContainerXFor(int index) const {
    const float n = static_cast<float>(std::max(ScreenCount(), 1));
    const float w = ViewWidth() * n;
    // The screen count cancels out, leaving -(index + 0.5) view widths: with a 720 wide view,
    // screen 2 rests at -1800.
    return -((static_cast<float>(index) + 0.5f) * w) / n;
}

int MainMenuManager::NearestScreen() const {
    if (!_screensContainer || ScreenCount() == 0) return 0;
    // The floor of 1 keeps the centres apart even when the view has no width yet.
    const float vista = std::max(ViewWidth(), 1.0f);
    const float x = _screensContainer->anchoredPosition.x;
    int mejor = 0;
    float distancia = 1e30f;
    for (int i = 0; i < ScreenCount(); ++i) {
        // Screen i's centre, from the view's centre.
        const float d = std::abs(x + (static_cast<float>(i) + 0.5f) * vista);
        // The small margin keeps rounding noise from handing a tie to the higher index. With a 720
        // wide view and x = -1300, screen 1 is 220 away and screen 2 is 500 away, so 1 wins.
        if (d < distancia - 1e-3f) {
            distancia = d;
            mejor = i;
        }
    }
    return mejor;
}

void MainMenuManager::Seleccionar(int index, bool on) {
    if (index < 0) return;
    const auto i = static_cast<std::size_t>(index);
    if (i < _screenSelectors.size() && _screenSelectors[i]) _screenSelectors[i]->EstadoBool(on);
}

void MainMenuManager::ChangeActiveScreen(int newScreenIndex) {
    if (newScreenIndex < 0 || newScreenIndex >= ScreenCount() || newScreenIndex == _actualScreenIndex) return;
    Sonido(AudioId::MenuBotones);
    // _canSwipe is false after LeaveMenuScreen, or while a move with the touch effect is still
    // sliding. ReturnToMenuScreen closes the current screen and lifts the block.
    if (!_canSwipe) ReturnToMenuScreen();
    if (_activoActual) {
        _activoActual->SetEnabled(false);
        _activoActual->gameObject()->SetActive(false);
    }
    // Must run before _actualScreenIndex is overwritten, or the old tab would stay lit.
    Seleccionar(_actualScreenIndex, false);

    _actualScreenIndex = newScreenIndex;
    _activoActual = _activarDesactivarEstos[static_cast<std::size_t>(newScreenIndex)];
    if (_activoActual) {
        _activoActual->gameObject()->SetActive(true);
        _activoActual->SetEnabled(true);
    }
    Seleccionar(newScreenIndex, true);

    if (fxToqueDeBoton) {
        // Blocks flicks until the slide started below completes and sets it back. It also keeps
        // OnEndDrag from flicking one screen further right after it has changed screens.
        _canSwipe = false;
        const auto i = static_cast<std::size_t>(newScreenIndex);
        if (i < _screenSelectors.size() && _screenSelectors[i]) {
            // The touch effect sits on the new tab and plays from its start.
            if (auto* tab = _screenSelectors[i]->gameObject()->GetComponent<RectTransform>()) {
                fxToqueDeBoton->anchoredPosition.x = tab->anchoredPosition.x;
                fxToqueDeBoton->anchorMin.x = tab->anchorMin.x;
                fxToqueDeBoton->anchorMax.x = tab->anchorMax.x;
            }
        }
    }
    MoveTo(newScreenIndex, false);
}

void MainMenuManager::MoveTo(int index, bool instantaneo) {
    if (!_screensContainer) return;
    const float destino = ContainerXFor(index);
    if (instantaneo) {
        // A slide still running would overwrite the x set here on its next step.
        Tweens::Kill(_screensContainer);
        _screensContainer->anchoredPosition.x = destino;
        moviendo_ = false;
        return;
    }
    const std::size_t s = _screenSelectors.size();
    if (s > 0) {
        Tweens::Kill(this);
        // Spreads the tabs evenly over 0..1: tab 2 of five goes to 2 / 4 = 0.5. A lone tab takes
        // the middle, which avoids dividing by zero.
        const float hasta = s > 1 ? static_cast<float>(index) / static_cast<float>(s - 1) : 0.5f;
        Tweens::ToFloat([this] { return OffsetColorFondo(); }, [this](float v) { OffsetColorFondo(v); }, hasta,
                        tweenDuration)
            .SetTarget(this);
    }
    // The container has its own tween target, so a drag can stop the slide while the band carries
    // on.
    Tweens::Kill(_screensContainer);
    moviendo_ = true;
    RectTransform* c = _screensContainer;
    const Ref<Component> ref = this->ref();
    Tweens::ToFloat([c] { return c->anchoredPosition.x; }, [c](float x) { c->anchoredPosition.x = x; }, destino,
                    tweenDuration)
        .SetTarget(c)
        .OnComplete([this, ref] {
            // The reference is tested before any member is touched, in case the component is gone
            // when the slide ends.
            if (!ref) return;
            moviendo_ = false;
            _canSwipe = true;
        });
}

void MainMenuManager::SetSwipe(int direccion) {
    if (!dragAvailable || !_canSwipe) return;
    // At either end the clamped index equals the current one, and ChangeActiveScreen ignores it.
    if (direccion > 0) ChangeActiveScreen(std::max(_actualScreenIndex - 1, 0));
    else if (direccion < 0) ChangeActiveScreen(std::min(_actualScreenIndex + 1, ScreenCount() - 1));
}

void MainMenuManager::OnBeginDrag(glm::vec2 posicion, float t) {
    if (!dragAvailable) return;
    _initialDragPosition = posicion;
    ultimaPos_ = posicion;
    tiempoIniciaDrag = t;
    _dragging = false;
}

void MainMenuManager::OnDrag(glm::vec2 posicion, glm::vec2 delta) {
    if (!dragAvailable || !_screensContainer) return;
    // Until the pointer has moved far enough sideways this may still be a tap. Past that point the
    // running slide is killed so it does not fight the finger.
    if (!_dragging && std::abs(posicion.x - _initialDragPosition.x) > _minDragDistance) {
        _dragging = true;
        Tweens::Kill(_screensContainer);
        moviendo_ = false;
    }
    if (!_dragging) return;
    const float n = static_cast<float>(std::max(ScreenCount(), 1));
    const float vista = ViewWidth();
    const float w = vista * n;
    float x = _screensContainer->anchoredPosition.x + delta.x / CanvasScale();
    // The limits are the resting places of the last and first screens: with five screens and a 720
    // wide view, -3240 to -360.
    x = std::clamp(x, w * (0.5f - n) / n, -0.5f * w / n);
    _screensContainer->anchoredPosition.x = x;
}

void MainMenuManager::OnEndDrag(glm::vec2 posicion, float t) {
    if (!dragAvailable) return;
    if (_dragging) {
        const int cercana = NearestScreen();
        if (cercana != _actualScreenIndex) ChangeActiveScreen(cercana);
        else MoveTo(_actualScreenIndex, false);
        _dragging = false;
    }
    const glm::vec2 d = posicion - _initialDragPosition;
    if (glm::length(d) > _minDragDistance) {
        const float dt = std::max(t - tiempoIniciaDrag, 1e-3f);
        // Average speed over the whole press, so a pause before letting go slows the flick. 120
        // pixels in 0.2 s is 600 per second, above the default 300, and asks for the previous
        // screen.
        const float vx = d.x / dt;
        if (vx > velocidadDeSwipe) SetSwipe(+1);
        else if (vx < -velocidadDeSwipe) SetSwipe(-1);
    }
}

// Opens a screen outside the tab row's order. _actualScreenIndex keeps its value, and with
// _canSwipe false the next change of screen closes newScreen first.
void MainMenuManager::LeaveMenuScreen(PantallaDeMenu* newScreen) {
    if (!newScreen) return;
    if (_activoActual) _activoActual->SetEnabled(false);
    newScreen->transform().SetPosition({0.0f, 0.0f, 0.0f});
    _activoActual = newScreen;
    newScreen->gameObject()->SetActive(true);
    newScreen->SetEnabled(true);
    _canSwipe = false;
}

// Closes the current screen but opens none, and _activoActual still points at the closed one;
// ChangeActiveScreen does the rest.
void MainMenuManager::ReturnToMenuScreen() {
    _canSwipe = true;
    if (_activoActual) {
        _activoActual->gameObject()->SetActive(false);
        _activoActual->SetEnabled(false);
    }
}

void MainMenuManager::OnAndroidBackButton() {
    const std::string texto = LanguageManager::Trad("popup_close_app");
    // The answer may come much later, so the lambda checks its reference before using this object.
    auto salir = [this, ref = this->ref()] {
        if (!ref) return;
        if (salirDelJuego) salirDelJuego();
        else if (Engine* e = Engine::Current()) e->RequestQuit();
    };
    if (abrirConfirmacion) abrirConfirmacion(texto, salir, [] {});
    else Log::Warning("MainMenuManager: \"{}\" (no pop-ups to ask with)", texto);
}

Routine MainMenuManager::PreguntarSalir() {
    // Raised during the wait so that another back press cannot queue a second question; the wait
    // runs on real time, whatever the time scale.
    preguntando_ = true;
    co_await WaitForSecondsRealtime{kRetardoSalir};
    preguntando_ = false;
    OnAndroidBackButton();
}

void MainMenuManager::BackKey() {
    if ((popupAbierto && popupAbierto()) || TransicionManager::Bloqueado() || preguntando_) return;
    if (_actualScreenIndex == kPantallaHome) StartRoutine(PreguntarSalir());
    else ChangeActiveScreen(kPantallaHome);
}

void MainMenuManager::FixedUpdate() {}

void MainMenuManager::Update() {
    // The back key is read once per frame (a fixed step may run twice in a frame, or not at all).
    if (UiFocus::BackPressed()) BackKey();  // Escape, or a controller's B or Back
    const bool libre = !TransicionManager::Bloqueado() && !(popupAbierto && popupAbierto());
    if (libre && carrusel && _actualScreenIndex == kPantallaHome && !preguntando_) carrusel->Teclas();
    PunteroDelMenu();
}

// One pointer drives the drag: the first finger down, or the mouse.
void MainMenuManager::PunteroDelMenu() {
    if (!dragAvailable || TransicionManager::Bloqueado() || (popupAbierto && popupAbierto())) {
        dedo_ = -2;
        return;
    }
    const float ahora = static_cast<float>(Time::RealtimeSinceStartup());
    auto empiezaEnZonaLibre = [this](glm::vec2 pantalla) {
        // Rectangles are in canvas units, so the pixel position is divided by the scale. Zones
        // that are not active do not block a drag.
        const float s = CanvasScale();
        for (RectTransform* z : zonasSinArrastre)
            if (z && z->gameObject()->ActiveInHierarchy() && z->WorldRect().Contains(pantalla / s)) return false;
        return true;
    };
    bool hayDedos = false;
    for (const Touch& t : Input::Touches()) {
        if (t.fingerId == kMouseFingerId) continue;  // the mouse is read below
        hayDedos = true;
        // Once a finger drives the drag, others are ignored until it lifts.
        if (t.phase == TouchPhase::Began && dedo_ == -2) {
            if (!empiezaEnZonaLibre(t.position)) continue;
            dedo_ = t.fingerId;
            OnBeginDrag(t.position, ahora);
        } else if (t.fingerId == dedo_) {
            if (t.phase == TouchPhase::Moved) {
                OnDrag(t.position, t.position - ultimaPos_);
                ultimaPos_ = t.position;
            } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
                OnEndDrag(t.position, ahora);
                dedo_ = -2;
            }
        }
    }
    if (hayDedos) return;  // touches first; the mouse when no finger is down
    const glm::vec2 m = Input::MousePosition();
    if (Input::GetMouseButtonDown(0) && dedo_ == -2 && empiezaEnZonaLibre(m)) {
        dedo_ = kMouseFingerId;
        OnBeginDrag(m, ahora);
    } else if (dedo_ == kMouseFingerId) {
        // Also ends the drag when the button is simply no longer held, in case the release event
        // was missed.
        if (Input::GetMouseButtonUp(0) || !Input::GetMouseButton(0)) {
            OnEndDrag(m, ahora);
            dedo_ = -2;
        } else if (m != ultimaPos_) {
            OnDrag(m, m - ultimaPos_);
            ultimaPos_ = m;
        }
    }
}

void MainMenuManager::LateUpdate() {
    if (!_screensContainer) return;
    // The container is as wide as all its screens; a resized window keeps the screen in view centred.
    const float vista = ViewWidth();
    // anchoAplicado_ starts at -1, so the first pass applies the width even if the window never
    // changes.
    if (vista != anchoAplicado_) {
        anchoAplicado_ = vista;
        _screensContainer->sizeDelta.x = vista * static_cast<float>(ScreenCount());
        if (!_dragging && !moviendo_) _screensContainer->anchoredPosition.x = ContainerXFor(_actualScreenIndex);
    }
}

}  // namespace rieles
