/*
 * Lays one category's garments out on a fixed row of buttons and previews the focused one.
 * Everything goes through ActualizarPosiciones, which derives each button's garment, place and
 * state from indiceRopaVista, the list and the flags. Changing category swaps the list at once,
 * but a routine holds the new layout back until the old buttons are gone. Before Start has made
 * the buttons, a category is only noted.
 */
#include "menus/ropa/ControlSliderRopa.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "menus/popups/PopupsManager.h"
#include "progress/GlobalData.h"
#include "progress/TransicionManager.h"

namespace rieles {

void ControlSliderRopa::Start() {
    // The buttons are made when the carousel starts, so that the scene can set the category first.
    PrepararCarrusel();
    // Subscribed before the first layout, because that layout may already preview a garment and
    // compares with what is recorded here.
    cambioRopa_ = MngSkin::AlCambiarRopa.Subscribe([this](std::shared_ptr<RopaData> r) {
        if (r) ultimaPuesta_[r->categoria] = r;
    });
    if (!CrearBotones()) {
        Log::Error("ControlSliderRopa: no template button");
        return;
    }
    creado_ = true;
    TomarLista();
    indiceRopaVista = IndiceDeLaPuesta();
    ActualizarPosiciones(0.0f);
}

void ControlSliderRopa::OnDestroy() { cambioRopa_.Reset(); }

void ControlSliderRopa::TomarLista() {
    // Without a catalogue the list is empty and every button stays hidden.
    const std::shared_ptr<const RopaList> lista = catalogo ? catalogo() : GlobalData::RopaListPtr();
    listaDeCategoria = lista ? (*lista)[categoria] : RopaList::Lista{};
}

// Compares by ID, so another object for the same garment still matches. When nothing matches, the
// -1 wraps in IndiceEnLista to the last garment.
int ControlSliderRopa::IndiceDeLaPuesta() const {
    const auto puesta = MngSkin::PrendaActual(categoria);
    for (std::size_t i = 0; i < listaDeCategoria.size(); ++i)
        if (puesta && listaDeCategoria[i]->ID() == puesta->ID()) return static_cast<int>(i);
    return -1;
}

void ControlSliderRopa::CategoriaActual(Categoria c) {
    // Must run before `categoria` changes, as it puts back the garment of the category being left.
    if (previsualizarRopa && creado_) MngSkin::CambiarRopa(MngSkin::PrendaActual(categoria), false, true);
    categoria = c;
    if (!creado_) return;  // the start takes the list
    TomarLista();
    indiceRopaVista = IndiceDeLaPuesta();
    // A routine already waiting will lay out the list and index just set, so quick changes end on
    // the latest category.
    if (esperando_) return;
    if (!StartRoutine(RutinaCambiandoCategoria())) ActualizarPosiciones(0.0f);
}

// The first layout hides all buttons because cambiandoCategoria is set; the flag has to be cleared
// before the last one, or that would hide them too.
Routine ControlSliderRopa::RutinaCambiandoCategoria() {
    esperando_ = true;
    cambiandoCategoria = true;
    ActualizarPosiciones(0.0f);
    // The buttons' hidden state switches their Button off once they have faded out (a second at most).
    const double limite = Time::RealtimeSinceStartup() + 1.0;
    auto algunoVisible = [this] {
        for (BotonDeRopa* b : slotsBotones)
            if (b && b->boton && b->boton->enabled()) return true;
        return false;
    };
    while (algunoVisible() && Time::RealtimeSinceStartup() < limite) co_await NextFrame{};
    cambiandoCategoria = false;
    esperando_ = false;
    ActualizarPosiciones(0.0f);
}

// Returns the view to the worn garment, wherever the carousel had been left.
void ControlSliderRopa::OnEnable() {
    if (!creado_) return;
    indiceRopaVista = IndiceDeLaPuesta();
    ActualizarPosiciones(0.0f);
}

void ControlSliderRopa::OnDisable() {
    if (creado_) ActualizarPosiciones(0.0f);
    // A category change that was waiting ends with the routine.
    cambiandoCategoria = false;
    // A routine cut off while waiting never clears this itself, and left true it would make later
    // category changes return before their layout.
    esperando_ = false;
    navegando = false;
}

// Position extraPorLado + 1 shows indiceRopaVista itself. The second % n is for negative
// remainders: with 3 garments, extraPorLado 2 and view 0, position 1 gives -2 % 3 = -2, then 1.
int ControlSliderRopa::IndiceEnLista(int posicion) const {
    const int n = static_cast<int>(listaDeCategoria.size());
    if (n == 0) return -1;
    return ((indiceRopaVista + posicion - extraPorLado - 1) % n + n) % n;
}

void ControlSliderRopa::ActualizarPosiciones(float offset) {
    const bool habilitado = creado_ && IsActiveAndEnabled() && enabled();
    if (lineaFondo) lineaFondo->SetActive(habilitado);
    const int n = MostradosTotal();
    for (int i = 0; i < n && i < static_cast<int>(slotsBotones.size()); ++i) {
        if (!habilitado || cambiandoCategoria || listaDeCategoria.empty()) {
            if (BotonDeRopa* b = slotsBotones[static_cast<std::size_t>(i)]) b->EstadoActual(BotonDeRopa::Estado::Oculto);
            continue;
        }
        BotonDeRopa* b = BotonEn(i);
        if (!b) continue;
        b->Posicion(PosEnSlider(static_cast<float>(i) + offset));
        const auto& ropa = listaDeCategoria[static_cast<std::size_t>(IndiceEnLista(i))];
        b->Ropa(ropa);
        if (i == PosicionEnfocada()) {
            b->EstadoActual(BotonDeRopa::Estado::Enfocado);
            const auto it = ultimaPuesta_.find(categoria);
            // Compared by pointer with the last garment recorded, so the many layouts of one
            // scroll do not put the same garment on again.
            if (previsualizarRopa && (it == ultimaPuesta_.end() || it->second != ropa)) MngSkin::CambiarRopa(ropa, false, false);
        } else if (i > 0 && i < n - 1) {
            b->EstadoActual(BotonDeRopa::Estado::Desenfocado);
        } else {
            // The two end positions are hidden but already have their garment and place, ready to
            // slide in.
            b->EstadoActual(BotonDeRopa::Estado::Oculto);
        }
    }
}

bool ControlSliderRopa::Avanzar(int dir) {
    if (listaDeCategoria.empty() || cambiandoCategoria) return false;
    indiceRopaVista += dir;
    return true;
}

bool ControlSliderRopa::AceptaToques() const { return IsActiveAndEnabled() && !cambiandoCategoria && !navegando; }

void ControlSliderRopa::TocarEnfocado(int slot) {
    if (BotonDeRopa* b = slotsBotones[static_cast<std::size_t>(slot)]) b->ComprarEquiparPrenda();
}

void ControlSliderRopa::Update() {
    if (TransicionManager::Bloqueado()) return;
    // The line keeps animating under a pop-up, which only stops drags and keys; a transition stops
    // all of it.
    lineaAnimator.Update(Time::DeltaTime());
    PopupsManager* p = PopupsManager::Instance();
    if (p && p->PopUpOpened()) return;
    LeerArrastres();
    Teclas();
}

}  // namespace rieles
