#include "menus/CarruselEnAnillo.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Focus.h"
#include "services/audio/AudioManager.h"

#include <algorithm>
#include <cmath>

namespace rieles {

int CarruselEnAnillo::SlotEn(int posicion) const {
    const int n = CantidadDeSlots();
    if (n == 0) return 0;
    return ((posicion + posicionCero) % n + n) % n;
}

int CarruselEnAnillo::PosicionDeSlot(int slot) const {
    const int n = MostradosTotal();
    return ((slot - posicionCero) % n + n) % n;
}

glm::vec2 CarruselEnAnillo::PosEnSlider(float i) const {
    const glm::vec2 size = rect_ ? rect_->WorldRect().Size() : glm::vec2(0.0f);
    const float n = static_cast<float>(MostradosTotal());
    const float t = std::clamp(i / (n - 1.0f), 0.0f, 1.0f);
    return {size.x * t, size.y * 0.5f};
}

void CarruselEnAnillo::PrepararCarrusel() { rect_ = gameObject()->GetComponent<RectTransform>(); }

void CarruselEnAnillo::ConectarClicks() {
    for (int k = 0; k < CantidadDeSlots(); ++k)
        if (Button* b = BotonDeSlot(k)) b->onClick.AddListener([this, k] { NavegarSegunOffet(k); });
}

void CarruselEnAnillo::Navegar(int dir) {
    if (navegando || dir == 0) return;
    if (!Avanzar(dir)) return;
    if (!StartRoutine(Paso(dir))) {
        ActualizarPosiciones(0.0f);
        return;
    }
    lineaAnimator.SetTrigger("animar" + std::to_string(Random::Global().Range(1, 4)));
}

Routine CarruselEnAnillo::Paso(int dir) {
    navegando = true;
    const int n = MostradosTotal();
    posicionCero = ((posicionCero + dir) % n + n) % n;
    if (focoEnCarrusel_) EnfocarBoton();
    if (AudioManager* a = AudioManager::Instance()) a->PlaySound(dir < 0 ? AudioId::SlideIzquierda : AudioId::SlideDerecha);
    float offset = static_cast<float>(dir);
    while (offset != 0.0f) {
        ActualizarPosiciones(offset);
        co_await NextFrame{};
        const float paso = velocidadScroll * Time::DeltaTime();
        offset = offset > 0.0f ? std::max(0.0f, offset - paso) : std::min(0.0f, offset + paso);
    }
    navegando = false;
    ActualizarPosiciones(0.0f);
}

void CarruselEnAnillo::NavegarSegunOffet(int botonTocado) {
    if (!AceptaToques()) return;
    const int n = MostradosTotal();
    const int p = PosicionDeSlot(botonTocado);
    if (p > n / 2) Navegar(+1);
    else if (p < n / 2) Navegar(-1);
    else TocarEnfocado(botonTocado);
}

void CarruselEnAnillo::OnDrag(float deltaX) {
    float ancho = anchoPantalla;
    if (ancho <= 0.0f && rect_)
        if (auto* c = gameObject()->GetComponentInParent<Canvas>()) ancho = c->ScreenPixels().x;
    if (ancho <= 0.0f) return;
    if (deltaX > umbralDeltaScroll * ancho) Navegar(-1);
    else if (deltaX < -umbralDeltaScroll * ancho) Navegar(+1);
}

bool CarruselEnAnillo::EsBoton(const Selectable* s) const {
    for (int k = 0; k < CantidadDeSlots(); ++k)
        if (BotonDeSlot(k) == s) return true;
    return false;
}

void CarruselEnAnillo::EnfocarBoton() {
    if (CantidadDeSlots() == 0) return;
    if (Button* b = BotonDeSlot(SlotEn(PosicionEnfocada()))) UiFocus::Set(b);
}

void CarruselEnAnillo::SeguirFoco() {
    const Selectable* f = UiFocus::Current();
    focoEnCarrusel_ = f == nullptr || EsBoton(f);
}

void CarruselEnAnillo::Teclas() {
    // Left and Right step while the keyboard is on the carousel (elsewhere they move the focus between
    // controls); Return presses the focused button through the interface's focus, or here when nothing has it.
    if (!focoEnCarrusel_ || CantidadDeSlots() == 0) return;
    if (Input::GetKeyDown(KeyCode::LeftArrow) || Input::GetKeyDown(KeyCode::GamepadDpadLeft)) {
        Navegar(-1);
        EnfocarBoton();
    } else if (Input::GetKeyDown(KeyCode::RightArrow) || Input::GetKeyDown(KeyCode::GamepadDpadRight)) {
        Navegar(+1);
        EnfocarBoton();
    } else if (Input::GetKeyDown(KeyCode::Return) && UiFocus::Current() == nullptr) {
        NavegarSegunOffet(SlotEn(PosicionEnfocada()));
    }
}

void CarruselEnAnillo::LeerArrastres() {
    // Drags that start on the carousel step it; each event is judged alone.
    if (!rect_) return;
    auto* c = gameObject()->GetComponentInParent<Canvas>();
    const float s = c ? c->ScaleFactor() : 1.0f;
    const UiRect r = rect_->WorldRect();
    for (const Touch& t : Input::Touches())
        if (t.phase == TouchPhase::Moved && r.Contains((t.position - t.deltaPosition) / s)) OnDrag(t.deltaPosition.x);
}

glm::vec2 BotonEnCarrusel::Posicion() const {
    RectTransform* r = Rect();
    return r ? r->anchoredPosition : glm::vec2(0.0f);
}

void BotonEnCarrusel::Posicion(glm::vec2 p) {
    if (RectTransform* r = Rect()) r->anchoredPosition = p;
}

float BotonEnCarrusel::SeguirAspecto(EstadoDeBoton e) {
    RectTransform* rect = Rect();
    const float elevacion = e == EstadoDeBoton::Enfocado ? 1.0f : e == EstadoDeBoton::Desenfocado ? 0.0f : -0.5f;
    const float alfa = e == EstadoDeBoton::Enfocado ? 1.0f : e == EstadoDeBoton::Desenfocado ? 0.55f : 0.0f;
    const float paso = std::min(1.0f, Time::UnscaledDeltaTime() * 14.0f);
    if (!visto_) {
        visto_ = true;
        elevacion_ = elevacion;
        alfa_ = alfa;
    }
    elevacion_ += (elevacion - elevacion_) * paso;
    alfa_ += (alfa - alfa_) * paso;
    if (std::abs(elevacion_ - elevacion) < 1e-3f) elevacion_ = elevacion;
    if (std::abs(alfa_ - alfa) < 1e-3f) alfa_ = alfa;
    if (rect) rect->pivot.y = 0.5f + 0.08f * (1.0f - elevacion_);
    if (grupo) {
        grupo->alpha = alfa_;
        grupo->blocksRaycasts = e != EstadoDeBoton::Oculto;
    }
    if (anilloFoco) anilloFoco->SetEnabled(e == EstadoDeBoton::Enfocado);
    if (boton) {
        boton->SetInteractable(e != EstadoDeBoton::Oculto);
        boton->navigable = e == EstadoDeBoton::Enfocado;  // the keyboard reaches the side buttons by stepping
    }
    return alfa_;
}

}  // namespace rieles
