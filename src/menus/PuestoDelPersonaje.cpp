/*
 * Reads one pointer to turn the character, then places it in the world so that it appears inside
 * its interface rectangle. Update handles presses, the coasting turn and the return to the front;
 * LateUpdate then decides visibility, eases the framing and writes the transform using that turn.
 * Update relies on the visibility LateUpdate set earlier, so a hidden character takes no input.
 */
#include "menus/PuestoDelPersonaje.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "wardrobe/PersonajeVosk.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace rieles {
namespace {

constexpr float kArrastreMinimo = 12.0f;  // pixels before a press becomes a drag

}  // namespace

PuestoDelPersonaje::Encuadre PuestoDelPersonaje::EncuadrePara(int posicion) const {
    if (posicion < 0 || posicion >= static_cast<int>(encuadres.size())) return encuadreEnReposo;
    return encuadres[static_cast<std::size_t>(posicion)];
}

void PuestoDelPersonaje::OnDisable() {
    // LateUpdate, which normally decides visibility, does not run while disabled, so the character
    // is hidden here.
    if (personaje && !personaje->IsDestroyed()) personaje->visible = false;
    dedo_ = -2;
    arrastrando_ = false;
    giro_ = velocidad_ = 0.0f;  // back in view, it faces the camera
}

void PuestoDelPersonaje::Presionar(int dedo, glm::vec2 pantalla) {
    RectTransform* zona = zonaDeGiro ? zonaDeGiro : puesto;
    // One pointer at a time: a second finger is ignored until the first is released.
    if (dedo_ != -2 || !zona || !canvas) return;
    if (!zona->WorldRect().Contains(pantalla / canvas->ScaleFactor())) return;
    dedo_ = dedo;
    inicio_ = ultimo_ = pantalla;
    arrastrando_ = false;
    velocidad_ = 0.0f;
}

void PuestoDelPersonaje::Mover(int dedo, glm::vec2 pantalla) {
    if (dedo != dedo_ || !canvas) return;
    if (!arrastrando_ && std::abs(pantalla.x - inicio_.x) > kArrastreMinimo) arrastrando_ = true;
    if (arrastrando_ && girable) {
        const float grados = (pantalla.x - ultimo_.x) / canvas->ScaleFactor() * gradosPorPunto;
        // Wraps to -180..180, so 175 plus 11 degrees becomes -174 and the later return to zero
        // takes the shorter way.
        giro_ = std::remainder(giro_ + grados, 360.0f);
        const float dt = std::max(Time::UnscaledDeltaTime(), 1e-3f);
        // Smooths out uneven frames: from rest, two frames at 600 degrees per second give 240,
        // then 384.
        velocidad_ = 0.6f * velocidad_ + 0.4f * (grados / dt);
        desdeGiro_ = 0.0f;
    }
    ultimo_ = pantalla;
}

void PuestoDelPersonaje::Soltar(int dedo, glm::vec2 pantalla) {
    if (dedo != dedo_) return;
    // Counts the last stretch of movement first, since it can still turn a tap into a drag.
    Mover(dedo, pantalla);
    if (!arrastrando_) {
        velocidad_ = 0.0f;
        if (tocado) tocado();
    }
    // Caps the coast: from 720 degrees per second the decay in Update lets it turn about 186
    // degrees more at 60 frames per second.
    velocidad_ = std::clamp(velocidad_, -720.0f, 720.0f);
    dedo_ = -2;
    arrastrando_ = false;
}

void PuestoDelPersonaje::LeerPunteros() {
    bool hayDedos = false;
    for (const Touch& t : Input::Touches()) {
        if (t.fingerId == kMouseFingerId) continue;  // the mouse is read below
        hayDedos = true;
        if (t.phase == TouchPhase::Began) Presionar(t.fingerId, t.position);
        else if (t.phase == TouchPhase::Moved) Mover(t.fingerId, t.position);
        else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) Soltar(t.fingerId, t.position);
    }
    if (hayDedos) return;
    const glm::vec2 m = Input::MousePosition();
    if (Input::GetMouseButtonDown(0)) Presionar(kMouseFingerId, m);
    else if (dedo_ == kMouseFingerId && (Input::GetMouseButtonUp(0) || !Input::GetMouseButton(0))) Soltar(kMouseFingerId, m);
    else if (dedo_ == kMouseFingerId && m != ultimo_) Mover(kMouseFingerId, m);
}

void PuestoDelPersonaje::Update() {
    if (!personaje || !personaje->visible) {
        // Out of view it faces the camera again at once.
        dedo_ = -2;
        giro_ = velocidad_ = 0.0f;
        return;
    }
    LeerPunteros();
    const float dt = Time::UnscaledDeltaTime();
    if (dedo_ == -2) {
        // Let go: the turn glides to a stop, then after a while the figure faces the camera again.
        if (std::abs(velocidad_) > 1.0f) {
            giro_ = std::remainder(giro_ + velocidad_ * dt, 360.0f);
            // Exponential decay over the frame time makes the glide feel alike at different frame
            // rates.
            velocidad_ *= std::exp(-4.0f * dt);
            desdeGiro_ = 0.0f;
        } else {
            velocidad_ = 0.0f;
            desdeGiro_ += dt;
            if (desdeGiro_ > esperaParaVolver) giro_ *= std::exp(-5.0f * dt);
            // The decay alone would never quite reach zero.
            if (std::abs(giro_) < 0.05f) giro_ = 0.0f;
        }
    }
}

void PuestoDelPersonaje::LateUpdate() {
    if (!personaje || personaje->IsDestroyed() || !puesto || !canvas) return;
    const Camera* cam = Camera::Main();
    const bool tapado = oculto && oculto();
    personaje->visible = cam && !tapado && puesto->gameObject()->ActiveInHierarchy();
    if (!personaje->visible) return;
    const UiRect r = puesto->WorldRect();
    const float k = canvas->ScaleFactor();
    const float altoPx = r.Size().y * k;
    // A collapsed rectangle would put a zero in the distance division below.
    if (altoPx <= 1.0f || cam->pixelHeight <= 0) return;

    // The framing glides toward the camera parameter's.
    const Encuadre meta = EncuadrePara(camara.HasParameter(intPosicionCamara) ? camara.GetInteger(intPosicionCamara) : -1);
    // The first framing is taken at once; gliding starts from there.
    if (!encuadreVisto_) {
        encuadreVisto_ = true;
        actual_ = meta;
    }
    // The share of the remaining gap closed this frame, about 11% at 60 frames per second, so it
    // never overshoots.
    const float paso = 1.0f - std::exp(-7.0f * Time::UnscaledDeltaTime());
    actual_.alto += (meta.alto - actual_.alto) * paso;
    actual_.pies += (meta.pies - actual_.pies) * paso;

    if (sombra) {
        const float crece = actual_.alto / std::max(encuadreEnReposo.alto, 0.05f);
        sombra->anchoredPosition = {0.0f, actual_.pies * r.Size().y};
        sombra->sizeDelta = sombraEnReposo * crece;
    }
    const float tanMedio = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    // The rectangle shows altura / alto of world height; the figure stays altura tall.
    const float visto = altura / std::max(actual_.alto, 0.05f);
    // At distance d the camera sees 2 * d * tanMedio of world height over pixelHeight pixels; this
    // solves for the d where the rectangle's pixels cover visto. With visto 2.3, a 60 degree field
    // of view and a rectangle half the screen high, d is about 3.98.
    const float distancia = visto * static_cast<float>(cam->pixelHeight) / (altoPx * 2.0f * tanMedio);
    const Ray rayo = cam->ScreenPointToRay(r.Center() * k);
    const glm::vec3 arriba = cam->rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    const float escala = altura / 2.2f;
    // The ray passes through the rectangle's middle, so feet at 0 drop by half of visto, and feet
    // at 0.5 stay on the ray.
    const glm::vec3 pies = rayo.GetPoint(distancia) + arriba * ((actual_.pies - 0.5f) * visto);
    const glm::vec3 f = cam->Forward();
    Transform& t = personaje->transform();
    t.SetLocalPosition(pies);
    // Uses just the horizontal part of the camera's direction, so the figure stays upright when
    // the camera tilts; the player's turn is added on top.
    t.SetLocalRotation(glm::angleAxis(std::atan2(-f.x, -f.z) + glm::radians(giro_), glm::vec3(0.0f, 1.0f, 0.0f)));
    t.SetLocalScale(glm::vec3(escala));
}

}  // namespace rieles
