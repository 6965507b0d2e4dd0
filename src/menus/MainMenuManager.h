#pragma once
// The main menu: a row of full-screen screens side by side in one horizontal container. The tab selectors
// or a drag and flick of the container move between them; the screen in view is the only one whose object
// is active and whose behaviour is enabled. Screen 0 is the shop (the missing-money pop-up leads there) and
// screen 2 the home screen (the back key returns there, and there it asks whether to quit).
//
// The background colour band follows the screen in view through the global shader vector
// "_OffsetFillFondo_Global" (its x component).

#include "engine/scene/SingleInstance.h"
#include "engine/ui/Ui.h"
#include "presentation/layout/Layout.h"

#include <functional>
#include <string>
#include <vector>

namespace rieles {

class ControlSliderNiveles;

// One screen of the menu: its behaviour is enabled exactly while it is in view.
class PantallaDeMenu : public Component {
public:
    std::string titulo;
};

class MainMenuManager final : public SingleInstance<MainMenuManager, Lifetime::Scene> {
public:
    static constexpr const char* SHADER_FONDO_OFFSET = "_OffsetFillFondo_Global";
    static constexpr int kPantallaShop = 0;
    static constexpr int kPantallaHome = 2;
    static constexpr int kPantallaRopa = 3;
    static constexpr float kRetardoSalir = 0.15f;  // the quit question follows the back key by this much

    // --- Scene data.
    float tweenDuration = 0.2f;
    std::vector<UIEstadoGenerico*> _screenSelectors;  // the tabs, in screen order
    std::vector<Button*> _botonesSelectores;          // each tab's button
    std::vector<PantallaDeMenu*> _activarDesactivarEstos;  // the screens, in order
    float _minDragDistance = 6.0f;   // pixels; five times this once the menu starts
    float velocidadDeSwipe = 300.0f;  // pixels per second
    PantallaDeMenu* _activoInicial = nullptr;
    RectTransform* _screensContainer = nullptr;
    RectTransform* fxToqueDeBoton = nullptr;  // the touch effect shown on the selected tab (optional)
    bool dragAvailable = true;
    // Where drags must not start (the level carousel handles its own).
    std::vector<RectTransform*> zonasSinArrastre;
    // The home screen's level carousel: its keys work while the home screen is in view.
    ControlSliderNiveles* carrusel = nullptr;

    // --- Doors to the pop-ups and the application (each may stay empty).
    std::function<bool()> popupAbierto;
    std::function<void(const std::string& texto, std::function<void()> si, std::function<void()> no)> abrirConfirmacion;
    std::function<void()> salirDelJuego;

    // --- State.
    int _actualScreenIndex = 0;
    glm::vec2 _initialDragPosition{0.0f};
    float tiempoIniciaDrag = 0.0f;
    bool _dragging = false;
    bool _canSwipe = true;
    PantallaDeMenu* _activoActual = nullptr;

    int ScreenCount() const { return static_cast<int>(_activarDesactivarEstos.size()); }

    // 0..1 position of the background band.
    float OffsetColorFondo() const;
    void OffsetColorFondo(float v);

    void ChangeActiveScreen(int newScreenIndex);
    void MoveTo(int index, bool instantaneo);
    // +1: the previous screen, -1: the next.
    void SetSwipe(int direccion);
    // Pointer events on the menu area, in screen pixels at real time `t` (seconds since start).
    void OnBeginDrag(glm::vec2 posicion, float t);
    void OnDrag(glm::vec2 posicion, glm::vec2 delta);
    void OnEndDrag(glm::vec2 posicion, float t);
    void LeaveMenuScreen(PantallaDeMenu* newScreen);
    void ReturnToMenuScreen();
    void OnAndroidBackButton();
    // The back key's handling (what a press of Escape does now).
    void BackKey();

    // The container's x for a screen (canvas units, from its parent's centre).
    float ContainerXFor(int index) const;
    // The screen nearest the view for the container where it is now (ties: the lower index).
    int NearestScreen() const;

protected:
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    float ViewWidth() const;
    float CanvasScale() const;
    void Seleccionar(int index, bool on);
    void PunteroDelMenu();
    Routine PreguntarSalir();

    float anchoAplicado_ = -1.0f;
    bool moviendo_ = false;
    int dedo_ = -2;  // the finger (or -1 the mouse) that drives the drag; -2 none
    glm::vec2 ultimaPos_{0.0f};
    bool preguntando_ = false;
};

}  // namespace rieles
