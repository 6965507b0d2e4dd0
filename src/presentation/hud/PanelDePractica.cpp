/*
 * Runs the pop-up where the player picks a practice speed and an A-B loop, and the chip that shows
 * the practice in force. The panel edits its own copy, eleccion, and hands it out through
 * alEmpezar; the manager's practica is only read here. Each edit ends in Refrescar, which redraws
 * everything from that copy. Abrir takes the focus scope and Cerrar gives it back.
 */
#include "presentation/hud/PanelDePractica.h"

#include "engine/ui/Focus.h"
#include "gameplay/MngGameplay.h"
#include "presentation/hud/ComponentesHud.h"
#include "services/LanguageManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace rieles {
namespace {

std::string Texto(std::string_view clave, std::string_view respaldo) {
    const std::string& s = LanguageManager::Trad(clave);
    return s.empty() || s == LanguageManager::kNoWord ? std::string(respaldo) : s;
}

// A marker's place along the slider (anchors from 0 to 1).
void Colocar(RectTransform* rt, float desde, float hasta) {
    // Only the horizontal anchors move; the vertical ones stay as built.
    if (!rt) return;
    rt->anchorMin.x = std::clamp(desde, 0.0f, 1.0f);
    rt->anchorMax.x = std::clamp(hasta, 0.0f, 1.0f);
}

}  // namespace

std::string TiempoDeCancion(double segundos) {
    // Rounds before splitting, so 59.6 s reads "1:00" and never "0:60". Negative times read
    // "0:00".
    const auto s = static_cast<int64_t>(std::lround(std::max(0.0, segundos)));
    return fmt::format("{}:{:02d}", s / 60, s % 60);
}

void PanelDePractica::Start() {
    // Abrir calls this too, possibly before the engine does. Without the flag the listeners would
    // be added twice and one click would move the speed two steps.
    if (conectado_) return;
    conectado_ = true;
    if (botonMenos) botonMenos->onClick.AddListener([this] { CambiarRitmo(-1); });
    if (botonMas) botonMas->onClick.AddListener([this] { CambiarRitmo(+1); });
    if (botonA) botonA->onClick.AddListener([this] { FijarA(); });
    if (botonB) botonB->onClick.AddListener([this] { FijarB(); });
    if (botonQuitar) botonQuitar->onClick.AddListener([this] { QuitarBucle(); });
    if (botonEmpezar) botonEmpezar->onClick.AddListener([this] { Empezar(); });
    if (botonCancelar) botonCancelar->onClick.AddListener([this] { Cancelar(); });
}

double PanelDePractica::Duracion() const {
    // Zero stands for an unknown length; callers test for it before dividing.
    return gameplay && gameplay->puertas.director ? gameplay->puertas.director->Duration() : 0.0;
}

void PanelDePractica::Abrir() {
    Start();
    // Reopening during a practice starts from its speed and loop, otherwise from the defaults.
    eleccion = gameplay && gameplay->practica.activa ? gameplay->practica : Practica{};
    eleccion.activa = true;
    eleccion.vueltasMaximas = 0;
    if (slider) {
        const double d = Duracion();
        // A positive length implies a manager, so the dereference is sound. At 30 s of 120 s the
        // slider stands at 0.25, set without firing its change callback.
        slider->SetValueWithoutNotify(d > 0.0 ? static_cast<float>(std::clamp(gameplay->Tiempo() / d, 0.0, 1.0)) : 0.0f);
    }
    if (raiz) raiz->SetActive(true);
    Refrescar();
    // The keys stay on the pop-up; Return starts.
    if (raiz) {
        alcanceAnterior_ = UiFocus::Scope();
        UiFocus::SetScope(&raiz->transform());
    }
    if (botonEmpezar) UiFocus::Set(botonEmpezar);
}

void PanelDePractica::Cerrar() {
    if (!raiz) return;
    // Restores the earlier scope only while the panel still holds it, so a scope set by something
    // else in the meantime is kept.
    if (UiFocus::Scope() == &raiz->transform()) UiFocus::SetScope(alcanceAnterior_);
    raiz->SetActive(false);
}

bool PanelDePractica::Abierto() const { return raiz && raiz->ActiveInHierarchy(); }

void PanelDePractica::CambiarRitmo(int pasos) {
    eleccion.ritmo = Practica::PasoDeRitmo(eleccion.ritmo, pasos);
    Refrescar();
}

void PanelDePractica::FijarA() {
    if (!slider) return;
    const double d = Duracion();
    // The slider gives a fraction of the song: 0.25 of 120 s puts A at 30 s.
    eleccion.FijarDesde(static_cast<double>(slider->normalizedValue()) * d, d);
    Refrescar();
}

void PanelDePractica::FijarB() {
    if (!slider) return;
    const double d = Duracion();
    eleccion.FijarHasta(static_cast<double>(slider->normalizedValue()) * d, d);
    Refrescar();
}

void PanelDePractica::QuitarBucle() {
    eleccion.QuitarBucle();
    Refrescar();
}

void PanelDePractica::Empezar() {
    // Closes first, so the callback runs with the panel hidden and the focus scope already given
    // back.
    Cerrar();
    if (alEmpezar) alEmpezar(eleccion);
}

void PanelDePractica::Cancelar() {
    Cerrar();
    if (alCancelar) alCancelar();
}

void PanelDePractica::Refrescar() {
    if (textRitmo) textRitmo->SetText(Practica::TextoDeRitmo(eleccion.ritmo));
    // The small margin absorbs floating-point error from repeated steps, which could leave the
    // button enabled at the limit.
    if (botonMenos) botonMenos->SetInteractable(eleccion.ritmo > Practica::kRitmoMinimo + 1e-9);
    if (botonMas) botonMas->SetInteractable(eleccion.ritmo < Practica::kRitmoMaximo - 1e-9);
    const double d = Duracion();
    // Requiring a positive length here protects the divisions further down.
    const bool bucle = eleccion.HayBucle() && d > 0.0;
    if (textBucle)
        textBucle->SetText(bucle ? fmt::format("A {}  \u2013  B {}", TiempoDeCancion(eleccion.desde), TiempoDeCancion(eleccion.hasta))
                                 : Texto("practice_whole_song", "The whole song"));
    if (botonQuitar) botonQuitar->SetInteractable(bucle);
    for (RectTransform* rt : {marcaA, marcaB, tramo})
        if (rt) rt->gameObject()->SetActive(bucle);
    if (!bucle) return;
    const auto a = static_cast<float>(eleccion.desde / d), b = static_cast<float>(eleccion.hasta / d);
    // Equal anchors make a marker a point on the track, while tramo stretches between both. A loop
    // from 30 to 60 s in a 120 s song gives 0.25 and 0.5.
    Colocar(marcaA, a, a);
    Colocar(marcaB, b, b);
    Colocar(tramo, a, b);
}

void PanelDePractica::LateUpdate() {
    // Escape counts as Cancel only while the panel is showing.
    if (!Abierto()) return;
    // Esc on the pop-up is Cancel.
    if (Input::GetKeyDown(KeyCode::Escape)) Cancelar();
}

void EtiquetaDePractica::LateUpdate() {
    // Follows the manager's practice, not the panel's pending choice, so edits in the pop-up don't
    // show here until they are applied.
    const Practica* p = gameplay ? &gameplay->practica : nullptr;
    const bool ver = p && p->activa;
    std::string s;
    if (ver) {
        s = FormatearTexto(Texto("practice_hud", "Practice {0}"), Practica::TextoDeRitmo(p->ritmo));
        if (p->HayBucle()) s += fmt::format("  \u00b7  {}\u2013{}", TiempoDeCancion(p->desde), TiempoDeCancion(p->hasta));
    }
    // Text and chip are touched only on a change, though the string is rebuilt each frame. When
    // practice ends the string is empty, which clears the text as the chip hides.
    if (texto && s != mostrado_) {
        mostrado_ = s;
        texto->SetText(s);
    }
    if (chip && chip->ActiveSelf() != ver) chip->SetActive(ver);
}

}  // namespace rieles
