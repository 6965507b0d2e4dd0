#include "menus/ControlSliderNiveles.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Focus.h"
#include "gameplay/MngGameplay.h"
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
    if (!conAnimator) return Estado::Oculto;
    return static_cast<Estado>(animator.GetInteger(intEstado));
}

void BotonDeNivel::EstadoActual(Estado e) {
    if (conAnimator) animator.SetInteger(intEstado, static_cast<int>(e));
}

void BotonDeNivel::Estrellas(int v) {
    estrellas_ = v;
    if (conAnimator && !intEstrellas.empty()) animator.SetInteger(intEstrellas, v);
    for (std::size_t k = 0; k < estrellasUI.size(); ++k)
        if (estrellasUI[k]) estrellasUI[k]->color = static_cast<int>(k) < v ? colorEstrellaActiva : colorEstrellaInactiva;
}

void BotonDeNivel::Jugable(bool v) {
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
    if (!n || n == nivel_) return;
    nivel_ = n;
    if (tituloRenderer) tituloRenderer->SetText(n->NombreDeCancion());
    if (numeroRenderer) numeroRenderer->SetText(std::to_string(n->Indice() + 1));
    UpdateDificultadRenderer();
    Estrellas(n->Estrellas());
    Jugable(n->Jugable());
    if (imgCofre) imgCofre->SetEnabled(n->HasPremio());
    if (contCofre) {
        if (n->Completado()) contCofre->SetActive(false);
        else if (n->HasPremio()) contCofre->SetActive(true);
    }
}

void BotonDeNivel::UpdateDificultadRenderer() {
    if (!nivel_ || !dificultadRenderer) return;
    const int d = nivel_->dificultad;
    const std::string nombre =
        d >= 0 && static_cast<std::size_t>(d) < difNames.size() ? difNames[static_cast<std::size_t>(d)] : std::string();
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

RectTransform* BotonDeNivel::Rect() const { return gameObject()->GetComponent<RectTransform>(); }

glm::vec2 BotonDeNivel::Posicion() const {
    RectTransform* r = Rect();
    return r ? r->anchoredPosition : glm::vec2(0.0f);
}

void BotonDeNivel::Posicion(glm::vec2 p) {
    if (RectTransform* r = Rect()) r->anchoredPosition = p;
}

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

void BotonDeNivel::LateUpdate() {
    // The look follows the state: hidden buttons fade out, side ones are dimmed and sit a little lower, the
    // focused one is bright and ringed.
    const Estado e = EstadoActual();
    const float elevacion = e == Estado::Enfocado ? 1.0f : e == Estado::Desenfocado ? 0.0f : -0.5f;  // lift
    const float alfa = e == Estado::Enfocado ? 1.0f : e == Estado::Desenfocado ? 0.55f : 0.0f;
    const float paso = std::min(1.0f, Time::UnscaledDeltaTime() * 14.0f);
    if (!vista_) {
        vista_ = true;
        elevacion_ = elevacion;
        alfa_ = alfa;
    }
    elevacion_ += (elevacion - elevacion_) * paso;
    alfa_ += (alfa - alfa_) * paso;
    if (std::abs(elevacion_ - elevacion) < 1e-3f) elevacion_ = elevacion;
    if (std::abs(alfa_ - alfa) < 1e-3f) alfa_ = alfa;
    if (RectTransform* r = Rect()) r->pivot.y = 0.5f + 0.08f * (1.0f - elevacion_);
    if (grupo) {
        grupo->alpha = alfa_;
        grupo->blocksRaycasts = e != Estado::Oculto;
    }
    if (anilloFoco) anilloFoco->SetEnabled(e == Estado::Enfocado);
    if (boton) {
        boton->SetInteractable(e != Estado::Oculto);
        boton->navigable = e == Estado::Enfocado;  // the keyboard reaches the side cards by stepping
    }
}

// --- ControlSliderNiveles ------------------------------------------------------------------------------------

void ControlSliderNiveles::Awake() {
    rect_ = gameObject()->GetComponent<RectTransform>();
    if (!templateBoton) {
        Log::Error("ControlSliderNiveles: no template button");
        return;
    }
    slotsBotones.clear();
    slotsBotones.push_back(templateBoton);
    Transform* padre = templateBoton->transform().Parent();
    for (int k = 0; k < nivelesExtraPorLado + 1 && copiarTemplate; ++k) {
        slotsBotones.insert(slotsBotones.begin(), copiarTemplate(padre));
        slotsBotones.push_back(copiarTemplate(padre));
    }
    for (std::size_t k = 0; k < slotsBotones.size(); ++k) {
        BotonDeNivel* b = slotsBotones[k];
        if (b && b->boton) b->boton->onClick.AddListener([this, k] { NavegarSegunOffet(static_cast<int>(k)); });
    }
    creado_ = true;
    ActualizarPosiciones(0.0f);
}

void ControlSliderNiveles::Start() {
    // The keyboard starts on the focused level: Return plays it.
    EnfocarBoton();
    if (GlobalData::animarPasoAlSigNivel) {
        GlobalData::animarPasoAlSigNivel = false;
        if (festejar) festejar();
        Navegar(+1);
    }
}

bool ControlSliderNiveles::EsBoton(const Selectable* s) const {
    for (const BotonDeNivel* b : slotsBotones)
        if (b && b->boton == s) return true;
    return false;
}

void ControlSliderNiveles::EnfocarBoton() {
    if (BotonDeNivel* b = BotonEnfocado(); b && b->boton) UiFocus::Set(b->boton);
}

void ControlSliderNiveles::LateUpdate() {
    const Selectable* f = UiFocus::Current();
    focoEnCarrusel_ = f == nullptr || EsBoton(f);
}

void ControlSliderNiveles::OnEnable() {
    if (creado_) ActualizarPosiciones(0.0f);
}

void ControlSliderNiveles::OnDisable() {
    if (creado_) ActualizarPosiciones(0.0f);
}

BotonDeNivel* ControlSliderNiveles::BotonEn(int posicion) const {
    const int n = static_cast<int>(slotsBotones.size());
    if (n == 0) return nullptr;
    return slotsBotones[static_cast<std::size_t>(((posicion + posicionCero) % n + n) % n)];
}

glm::vec2 ControlSliderNiveles::PosEnSlider(float i) const {
    const glm::vec2 size = rect_ ? rect_->WorldRect().Size() : glm::vec2(0.0f);
    const float n = static_cast<float>(NivelesMostradosTotal());
    const float t = std::clamp(i / (n - 1.0f), 0.0f, 1.0f);
    return {size.x * t, size.y * 0.5f};
}

void ControlSliderNiveles::ActualizarPosiciones(float offset) {
    const bool habilitado = IsActiveAndEnabled() && enabled();
    if (lineaFondo) lineaFondo->SetActive(habilitado);
    const int c = GlobalData::NivelDeCampaniaActualIndex();
    const int n = NivelesMostradosTotal();
    const int total = GlobalData::CampaniaCount();
    for (int i = 0; i < n && i < static_cast<int>(slotsBotones.size()); ++i) {
        if (!habilitado) {
            if (slotsBotones[static_cast<std::size_t>(i)])
                slotsBotones[static_cast<std::size_t>(i)]->EstadoActual(BotonDeNivel::Estado::Oculto);
            continue;
        }
        BotonDeNivel* b = BotonEn(i);
        if (!b) continue;
        b->Posicion(PosEnSlider(static_cast<float>(i) + offset));
        const int l = c + i - nivelesExtraPorLado - 1;
        if (l >= 0 && l < total) {
            b->Nivel(GlobalData::GetNivelDeCampania(l));
            if (i == PosicionEnfocada()) b->EstadoActual(BotonDeNivel::Estado::Enfocado);
            else if (i > 0 && i < n - 1) b->EstadoActual(BotonDeNivel::Estado::Desenfocado);
            else b->EstadoActual(BotonDeNivel::Estado::Oculto);
        } else {
            b->EstadoActual(BotonDeNivel::Estado::Oculto);
        }
    }
}

void ControlSliderNiveles::Navegar(int dir) {
    if (navegando || dir == 0) return;
    const int c = GlobalData::NivelDeCampaniaActualIndex();
    if (c + dir < 0 || c + dir >= GlobalData::CampaniaCount()) return;
    GlobalData::NivelDeCampaniaActualIndex(c + dir);
    if (!StartRoutine(Paso(dir))) {
        ActualizarPosiciones(0.0f);
        return;
    }
    lineaAnimator.SetTrigger("animar" + std::to_string(Random::Global().Range(1, 4)));
}

Routine ControlSliderNiveles::Paso(int dir) {
    navegando = true;
    const int n = NivelesMostradosTotal();
    posicionCero = ((posicionCero + dir) % n + n) % n;
    if (focoEnCarrusel_) EnfocarBoton();
    Sonido(dir < 0 ? AudioId::SlideIzquierda : AudioId::SlideDerecha);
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

void ControlSliderNiveles::NavegarSegunOffet(int botonTocado) {
    if (!IsActiveAndEnabled()) return;
    const int n = NivelesMostradosTotal();
    const int p = ((botonTocado + n - posicionCero) % n + n) % n;
    if (p > n / 2) {
        Navegar(+1);
    } else if (p < n / 2) {
        Navegar(-1);
    } else {
        BotonDeNivel* b = slotsBotones[static_cast<std::size_t>(botonTocado)];
        if (!b || !b->Nivel() || !b->Nivel()->Jugable()) return;
        SetEnabled(false);
        b->IniciarNivel();
    }
}

void ControlSliderNiveles::OnDrag(float deltaX) {
    float ancho = anchoPantalla;
    if (ancho <= 0.0f && rect_)
        if (auto* c = gameObject()->GetComponentInParent<Canvas>()) ancho = c->ScreenPixels().x;
    if (ancho <= 0.0f) return;
    if (deltaX > umbralDeltaScroll * ancho) Navegar(-1);
    else if (deltaX < -umbralDeltaScroll * ancho) Navegar(+1);
}

void ControlSliderNiveles::Teclas() {
    // Left and Right step while the keyboard is on the carousel (elsewhere they move the focus between
    // controls); Return presses the focused card through the interface's focus, or here when nothing has it.
    if (!focoEnCarrusel_) return;
    if (Input::GetKeyDown(KeyCode::LeftArrow) || Input::GetKeyDown(KeyCode::GamepadDpadLeft)) {
        Navegar(-1);
        EnfocarBoton();
    } else if (Input::GetKeyDown(KeyCode::RightArrow) || Input::GetKeyDown(KeyCode::GamepadDpadRight)) {
        Navegar(+1);
        EnfocarBoton();
    } else if (Input::GetKeyDown(KeyCode::Return) && UiFocus::Current() == nullptr) {
        if (BotonDeNivel* b = BotonEnfocado(); b && b->boton)
            for (std::size_t k = 0; k < slotsBotones.size(); ++k)
                if (slotsBotones[k] == b) NavegarSegunOffet(static_cast<int>(k));
    }
}

void ControlSliderNiveles::Update() {
    if (TransicionManager::Bloqueado()) return;
    lineaAnimator.Update(Time::DeltaTime());
    // Drags that start on the carousel step it; each event is judged alone.
    if (rect_) {
        const float s = [&] {
            auto* c = gameObject()->GetComponentInParent<Canvas>();
            return c ? c->ScaleFactor() : 1.0f;
        }();
        const UiRect r = rect_->WorldRect();
        for (const Touch& t : Input::Touches())
            if (t.phase == TouchPhase::Moved && r.Contains((t.position - t.deltaPosition) / s)) OnDrag(t.deltaPosition.x);
    }
}

}  // namespace rieles
