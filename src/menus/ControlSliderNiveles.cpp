/*
 * Fills the campaign's level cards, places them and starts the chosen one. The current index in
 * GlobalData is the centre of it all: Avanzar moves it, and ActualizarPosiciones derives each
 * slot's level from it and hands that to the card, which rewrites its texts, stars and lock when
 * the level differs. Awake has to build the slots before the enable and disable hooks may place
 * them, which creado_ guards. A tap or the practice call switches the carousel off and ends in
 * IniciarNivel.
 */
#include "menus/ControlSliderNiveles.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/practica/Practica.h"
#include "level/SongData.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"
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

// --- BotonDeNivel --------------------------------------------------------------------------------------------

BotonDeNivel::Estado BotonDeNivel::EstadoActual() const {
    // The animator's integer is the one place the state is kept, so without an animator a write is
    // dropped and a read gives Oculto.
    if (!conAnimator) return Estado::Oculto;
    return static_cast<Estado>(animator.GetInteger(intEstado));
}

void BotonDeNivel::EstadoActual(Estado e) {
    if (conAnimator) animator.SetInteger(intEstado, static_cast<int>(e));
}

// Lights the first v stars: with v = 2, indices 0 and 1 take the active colour and the rest the
// inactive one. Zero lights none, and five or more lights the whole row.
void BotonDeNivel::Estrellas(int v) {
    estrellas_ = v;
    if (conAnimator && !intEstrellas.empty()) animator.SetInteger(intEstrellas, v);
    for (std::size_t k = 0; k < estrellasUI.size(); ++k)
        if (estrellasUI[k]) estrellasUI[k]->color = static_cast<int>(k) < v ? colorEstrellaActiva : colorEstrellaInactiva;
}

void BotonDeNivel::Jugable(bool v) {
    // Stored first, because UpdateDificultadRenderer below reads it to decide whether the
    // difficulty's colour may be applied.
    jugable_ = v;
    if (numeroRenderer) numeroRenderer->SetEnabled(v);
    for (Image* e : estrellasUI)
        if (e) e->SetEnabled(v);
    if (bloqueadoRenderer) bloqueadoRenderer->SetEnabled(!v);
    const Color gris = bloqueadoRenderer ? bloqueadoRenderer->color : Color{0.5f, 0.5f, 0.5f, 1.0f};
    if (v) {
        if (imgPlay) imgPlay->color = Colors::White;
        if (tituloRenderer) tituloRenderer->color = Colors::White;
        if (imgCofre) imgCofre->color = Colors::White;
        if (textoCofre) textoCofre->color = colorTextCofre;
        // The difficulty keeps its own colour.
        if (nivel_) UpdateDificultadRenderer();
    } else {
        if (dificultadRenderer) dificultadRenderer->color = gris;
        if (imgPlay) imgPlay->color = gris;
        if (tituloRenderer) tituloRenderer->color = gris;
        if (imgCofre) imgCofre->color = gris;
        if (textoCofre) textoCofre->color = gris;
    }
    if (conAnimator && !boolJugable.empty()) animator.SetBool(boolJugable, v);
}

void BotonDeNivel::Nivel(NivelDeCampania* n) {
    // Null or the level already shown changes nothing, so each placement can call this without
    // rewriting the texts.
    if (!n || n == nivel_) return;
    nivel_ = n;
    if (tituloRenderer) tituloRenderer->SetText(n->NombreDeCancion());
    if (numeroRenderer) numeroRenderer->SetText(std::to_string(n->Indice() + 1));
    UpdateDificultadRenderer();
    Estrellas(n->Estrellas());
    // Comes after the difficulty text: jugable_ still held the previous level's value there, so
    // this call settles the colour, the difficulty's own when playable or grey when locked.
    Jugable(n->Jugable());
    // The prize line (chest and "Prize") shows while the level's prize is still to be won; a card that moves
    // on to a level without one hides it, or the label would stay without its chest.
    if (imgCofre) imgCofre->SetEnabled(n->HasPremio());
    if (contCofre) contCofre->SetActive(n->HasPremio() && !n->Completado());
}

void BotonDeNivel::UpdateDificultadRenderer() {
    if (!nivel_ || !dificultadRenderer) return;
    const int d = nivel_->dificultad;
    const auto i = static_cast<std::size_t>(d);
    // An index outside difNames gives an empty name, and one outside difColors leaves the colour
    // alone. The sign is tested on d because the cast turns a negative number into a huge index.
    std::string nombre = d >= 0 && i < difNames.size() ? difNames[i] : std::string();
    if (d >= 0 && i < difClaves.size() && !difClaves[i].empty()) nombre = LanguageManager::TradCon(difClaves[i], nombre, {});
    dificultadRenderer->SetText(LanguageManager::Trad("play_dif") + " " + nombre);
    if (d >= 0 && static_cast<std::size_t>(d) < difColors.size()) {
        if (jugable_) dificultadRenderer->color = difColors[static_cast<std::size_t>(d)];
    }
    if (sombraDificultadRenderer) sombraDificultadRenderer->SetText(dificultadRenderer->text());
}

void BotonDeNivel::ChangeText() {
    if (textoCofre) textoCofre->SetText(LanguageManager::Trad("play_extra"));
    if (nivel_ && dificultadRenderer) {
        const Color c = dificultadRenderer->color;  // the text changes, not its colour
        UpdateDificultadRenderer();
        dificultadRenderer->color = c;
    }
}

void BotonDeNivel::Start() {
    cambioIdioma_ = LanguageManager::onChangeLanguage.Subscribe([this] { ChangeText(); });
    if (textoCofre) textoCofre->SetText(LanguageManager::Trad("play_extra"));
}

void BotonDeNivel::OnDestroy() { cambioIdioma_.Reset(); }

// Does not test Jugable itself: the carousel's two callers do so first. Without a current song the
// scene name passed on is empty.
void BotonDeNivel::IniciarNivel() {
    if (!nivel_) return;
    GlobalData::nivelDeUsuario.reset();
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
    if (animarDisparo) animarDisparo();
    Sonido(AudioId::PlayDisparo);
    auto song = GlobalData::CurrentSong();
    const std::string escena = song ? song->strSceneForSong : std::string();
    if (iniciarTransicion) iniciarTransicion(escena, kRetardoTransicion);
    else TransicionManager::IniciarTransicion(escena, kRetardoTransicion, false);
}

// --- ControlSliderNiveles ------------------------------------------------------------------------------------

void ControlSliderNiveles::Awake() {
    PrepararCarrusel();
    if (!CrearBotones()) {
        Log::Error("ControlSliderNiveles: no template button");
        return;
    }
    creado_ = true;
    ActualizarPosiciones(0.0f);
}

void ControlSliderNiveles::Start() {
    // The keyboard starts on the focused level: Return plays it.
    EnfocarBoton();
    if (GlobalData::animarPasoAlSigNivel) {
        // Cleared before the step, so the request is honoured once and a later Start does not
        // repeat it.
        GlobalData::animarPasoAlSigNivel = false;
        if (festejar) festejar();
        Navegar(+1);
    }
}

void ControlSliderNiveles::OnEnable() {
    if (creado_) ActualizarPosiciones(0.0f);
}

void ControlSliderNiveles::OnDisable() {
    if (creado_) ActualizarPosiciones(0.0f);
}

void ControlSliderNiveles::ActualizarPosiciones(float offset) {
    const bool habilitado = IsActiveAndEnabled() && enabled();
    if (lineaFondo) lineaFondo->SetActive(habilitado);
    const int c = GlobalData::NivelDeCampaniaActualIndex();
    const int n = MostradosTotal();
    const int total = GlobalData::CampaniaCount();
    for (int i = 0; i < n && i < static_cast<int>(slotsBotones.size()); ++i) {
        if (!habilitado) {
            if (slotsBotones[static_cast<std::size_t>(i)])
                slotsBotones[static_cast<std::size_t>(i)]->EstadoActual(BotonDeNivel::Estado::Oculto);
            continue;
        }
        BotonDeNivel* b = BotonEn(i);
        if (!b) continue;
        // The offset is counted in slots, not pixels: slot 2 with offset 0.5 is placed at 2.5
        // along the slider.
        b->Posicion(PosEnSlider(static_cast<float>(i) + offset));
        // Slot extraPorLado + 1 holds the current level. With extraPorLado = 2 and c = 0, slot 3
        // gets level 0, slot 4 gets level 1, and slot 2 works out as -1, which is hidden.
        const int l = c + i - extraPorLado - 1;
        if (l >= 0 && l < total) {
            // The two end slots receive a level even while hidden, so their cards are already
            // filled in.
            b->Nivel(GlobalData::GetNivelDeCampania(l));
            if (i == PosicionEnfocada()) b->EstadoActual(BotonDeNivel::Estado::Enfocado);
            else if (i > 0 && i < n - 1) b->EstadoActual(BotonDeNivel::Estado::Desenfocado);
            else b->EstadoActual(BotonDeNivel::Estado::Oculto);
        } else {
            b->EstadoActual(BotonDeNivel::Estado::Oculto);
        }
    }
}

bool ControlSliderNiveles::Avanzar(int dir) {
    // The campaign does not wrap: no step past its first or last level.
    const int c = GlobalData::NivelDeCampaniaActualIndex();
    // With 10 levels, c = 9 and dir = 1 give 10, so the step is refused and the index stays.
    if (c + dir < 0 || c + dir >= GlobalData::CampaniaCount()) return false;
    GlobalData::NivelDeCampaniaActualIndex(c + dir);
    return true;
}

void ControlSliderNiveles::TocarEnfocado(int slot) {
    BotonDeNivel* b = slotsBotones[static_cast<std::size_t>(slot)];
    if (!b || !b->Nivel() || !b->Nivel()->Jugable()) return;
    // Switched off before the start, so PracticarEnfocado, which tests enabled(), does not start
    // the level a second time.
    SetEnabled(false);
    b->IniciarNivel();
}

void ControlSliderNiveles::PracticarEnfocado() {
    if (TransicionManager::Bloqueado() || !enabled()) return;
    BotonDeNivel* b = BotonEnfocado();
    if (!b || !b->Nivel() || !b->Nivel()->Jugable()) return;
    // The choice has to be in place before IniciarNivel asks for the scene change.
    Practica::Elegida() = Practica{.activa = true, .preguntar = true};
    SetEnabled(false);
    b->IniciarNivel();
}

void ControlSliderNiveles::Update() {
    if (TransicionManager::Bloqueado()) return;
    lineaAnimator.Update(Time::DeltaTime());
    LeerArrastres();
}

}  // namespace rieles
