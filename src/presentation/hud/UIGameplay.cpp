/*
 * Connects the widgets of the gameplay display to the level manager and to the keeper of life and
 * points. Start fills the texts and subscribes once. From then on button clicks go out to the
 * manager or to optional hooks, and the manager's and keeper's events come back as texts, colours,
 * particles and pop-ups. SwitchUI picks the playing or the editing set of objects, while
 * LateUpdate copies the manager's state onto the slider and the editor's controls every frame.
 * Leaving the level runs through Navegar, Terminar and Transicion, in that order.
 */
#include "presentation/hud/UIGameplay.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/MngVidaYPuntos.h"
#include "level/LevelData.h"
#include "presentation/endscreens/UIPuntajeFinal.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"
#include "services/LanguageManager.h"
#include "services/QualityManager.h"

#include <algorithm>
#include <charconv>

namespace rieles {

// A manager assigned to the field wins over the singleton. Either can be null, so callers test the
// result before using it.
MngGameplay* UIGameplay::Gameplay() const { return gameplay ? gameplay : MngGameplay::Singleton(); }

// Same idea for the keeper: the assigned one first, then the manager's, and null when there is
// neither.
MngVidaYPuntos* UIGameplay::VidaYPuntos() const {
    if (vidaYPuntos) return vidaYPuntos;
    MngGameplay* g = Gameplay();
    return g ? g->mngVidaYPuntos : nullptr;
}

// Without a slider, life reads as full (1).
float UIGameplay::VidaNormalizada() const { return sliderVida ? sliderVida->value() : 1.0f; }
void UIGameplay::VidaNormalizada(float v) {
    if (sliderVida) sliderVida->SetValue(v);
}

// The label itself stores the score. Parsing starts at the first character and stops at the first
// one that can't belong to a whole number, so a text that doesn't begin with a number reads as 0.
int64_t UIGameplay::Puntos() const {
    if (!textPuntos) return 0;
    int64_t v = 0;
    const std::string& s = textPuntos->text();
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}
void UIGameplay::Puntos(double v) {
    if (textPuntos) textPuntos->SetText(FormatearPuntos(v, formatPuntos));
}

int32_t UIGameplay::Combo() const {
    if (!textCombos) return 0;
    int32_t v = 0;
    const std::string& s = textCombos->text();
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}
void UIGameplay::Combo(int32_t v) {
    if (textCombos) textCombos->SetText(std::to_string(v));
}

// When the reading hook is set it decides, and the local flag is ignored. The setter updates both,
// so the flag still holds the last value written here if there is no hook.
bool UIGameplay::BorrandoNotas() const { return leerBorrandoNotas ? leerBorrandoNotas() : borrando_; }
void UIGameplay::BorrandoNotas(bool on) {
    borrando_ = on;
    if (escribirBorrandoNotas) escribirBorrandoNotas(on);
}

void UIGameplay::Sonido(AudioId id) {
    if (audio) audio->PlaySound(id);
}

// --- Creation ---------------------------------------------------------------------------------------------

void UIGameplay::Start() {
    // Screen fit: a wide screen (height / width below 1.7) gets a narrower view.
    if (Camera* cam = camara ? camara : Camera::Main(); ajustarVista && cam && cam->pixelWidth > 0) {
        // The width was tested above, so this can't divide by zero. A 1080 × 1920 view gives 1.78
        // and keeps its field of view; a 1536 × 2048 one gives 1.33 and gets 42.
        const float ratio = static_cast<float>(cam->pixelHeight) / static_cast<float>(cam->pixelWidth);
        if (ratio < 1.7f) cam->fieldOfView = 42.0f;
    }
    if (textLimpiarCancion) textLimpiarCancion->SetText(LanguageManager::TradCon("editor_delete", "Clear", {}));
    if (textDescartarCambios) textDescartarCambios->SetText(LanguageManager::TradCon("editor_undo", "Revert", {}));
    if (textObjetivoTitle) textObjetivoTitle->SetText(LanguageManager::Trad("ui_objective"));
    // Index 0 is the colour of the ×1 multiplier, the same one AlVariarBonus picks when there is
    // no bonus.
    ColorearInterfaz(0);

    MngGameplay* g = Gameplay();
    std::optional<MngGameplay::NivelDeCampaniaInfo> campania;
    if (g) campania = g->NivelDeCampaniaEnJuego();
    // A user level takes precedence: its name is shown and the campaign's texts are left alone,
    // even if the manager reports a campaign level.
    if (GlobalData::nivelDeUsuario) {
        if (textLevelName) textLevelName->SetText(GlobalData::nivelDeUsuario->strName);
    } else if (campania) {
        const auto idx = static_cast<std::size_t>(campania->objetivo);
        // An objective outside the description table gives an empty key, and so an empty text,
        // instead of a read past the table's end.
        const std::string_view clave = idx < CampaniaData::descObjectivos.size() ? CampaniaData::descObjectivos[idx] : "";
        if (textObjetivo)
            textObjetivo->SetText(clave.empty() ? std::string()
                                                : FormatearTexto(LanguageManager::Trad(clave), std::to_string(campania->cantidad)));
        // The index counts from 0 and the player sees it from 1: index 4 reads as level 5.
        if (textLevelName) textLevelName->SetText(LanguageManager::Trad("level") + " " + std::to_string(campania->indice + 1));
    }
    const bool conObjetivo = !GlobalData::nivelDeUsuario && campania && campania->objetivo != TypeOfObjective::None;
    Mostrar(contObjetivo, conObjetivo);
    // Only the missed-notes objective needs the extra counter, which ActualizarNotasPerdidas
    // fills.
    Mostrar(contObjExtra, conObjetivo && campania->objetivo == TypeOfObjective::NotasPerdidas);
    if (objetivoTilde) objetivoTilde->SetEnabled(false);
    if (objetivoCruz) objetivoCruz->SetEnabled(false);

    Suscribir();
    SwitchUI();
    DesactivarKaioken();
}

// Does nothing on a second call, so no click or event is handled twice. Desuscribir clears the
// flag, and after it the display can be wired again.
void UIGameplay::Suscribir() {
    if (suscrito_) return;
    suscrito_ = true;
    // Binds a button to a method of this class and skips buttons that aren't assigned. With
    // sonidoAntes the click sounds before the method runs; pass false for a method that makes its
    // own sound, or it would play twice.
    auto on = [this](Button* b, void (UIGameplay::*f)(), bool sonidoAntes = true) {
        if (!b) return;
        suscripciones_.push_back(b->onClick.Subscribe([this, f, sonidoAntes] {
            if (sonidoAntes) Sonido(AudioId::SettingsButton);
            (this->*f)();
        }));
    };
    // Play controls play their sound themselves (the pause adds its own).
    on(botonResumeFromPause, &UIGameplay::ResumeFromPause, false);
    for (Button* b : botonPlay) on(b, &UIGameplay::Play, false);
    on(botonPausa, &UIGameplay::Pausa, false);
    // Back, replay and continue keep the default sound, because Navegar plays none.
    for (Button* b : botonVolver) on(b, &UIGameplay::NavegarAtras);
    for (Button* b : botonReplay) on(b, &UIGameplay::Replay);
    on(botonContinue, &UIGameplay::GoToNextLevel);
    on(botonLimpiarCancion, &UIGameplay::LimpiarCancion, false);
    on(botonDescartarCambios, &UIGameplay::DeshacerCambiosNivel, false);
    on(botonCompartirCancion, &UIGameplay::CompartirCancion, false);
    on(botonBorrarNotas, &UIGameplay::ToggleBorrar, false);
    on(botonSaltoAdelante, &UIGameplay::SaltoAdelante, false);
    on(botonSaltoAtras, &UIGameplay::SaltoAtras, false);
    on(botonGuardarYJugar, &UIGameplay::JugarNivel, false);
    on(botonGuardarYSalir, &UIGameplay::GuardarNivel, false);
    on(botonSalirSinGuardar, &UIGameplay::SalirSinGuardar, false);
    on(botonEditarNivel, &UIGameplay::EditarNivel, false);
    on(botonDeshacerPaso, &UIGameplay::DeshacerPaso, false);
    on(botonRehacerPaso, &UIGameplay::RehacerPaso, false);
    on(botonDivision, &UIGameplay::CambiarDivision, false);
    on(botonMetronomo, &UIGameplay::AlternarMetronomo, false);
    on(botonProbarDesdeAqui, &UIGameplay::ProbarDesdeAqui, false);
    // Only changes that notify arrive here. LateUpdate moves the slider without notifying,
    // otherwise playback itself would make the song jump each frame.
    if (sliderCancion) suscripciones_.push_back(sliderCancion->onValueChanged.Subscribe([this](float v) { SaltoTemporal(v); }));
    // Each subscription removes itself, whichever of the display, its controls, the manager and the keeper
    // goes first.
    if (MngGameplay* g = Gameplay()) {
        // Kept apart from the list because OnDestroy asks this very subscription whether the
        // manager still exists.
        ganar_ = g->AlGanar.Subscribe([this] { AlGanar(); });
        suscripciones_.push_back(g->AlPerder.Subscribe([this] { AlPerder(); }));
    }
    if (MngVidaYPuntos* v = VidaYPuntos()) {
        suscripciones_.push_back(v->AlVariarVidaNormalizada.Subscribe([this](float x) { AlVariarVidaNormalizada(x); }));
        suscripciones_.push_back(v->AlVariarPuntaje.Subscribe([this](float x) { AlVariarPuntos(x); }));
        suscripciones_.push_back(v->AlVariarCombo.Subscribe([this](int32_t x) { AlVariarCombo(x); }));
        suscripciones_.push_back(v->AlVariarEstrellas.Subscribe([this](int32_t e, float p) { AlVariarEstrellas(e, p); }));
        suscripciones_.push_back(
            v->AlVariarBonus.Subscribe([this](const ComboBonus* a, const ComboBonus* n) { AlVariarBonus(a, n); }));
    }
}

// Dropping the handles ends the subscriptions; the win one is outside the list and needs its own
// reset.
void UIGameplay::Desuscribir() {
    suscripciones_.clear();
    ganar_.Reset();
    suscrito_ = false;
}

void UIGameplay::OnDestroy() {
    // While the win subscription holds, the manager is alive: it stops reaching this display.
    MngGameplay* g = Gameplay();
    // Active() has to be asked before g's fields are read, since the pointer may outlive the
    // manager. The door is cleared only if it still points here, so another display that has taken
    // it stays connected. Desuscribir comes last because it resets the subscription tested here.
    if (g && ganar_.Active() && g->puertas.UIgameplay == this) g->puertas.UIgameplay = nullptr;
    Desuscribir();
}

// --- The door -----------------------------------------------------------------------------------------------

void UIGameplay::SwitchUI() {
    MngGameplay* g = Gameplay();
    // With no manager the display shows its playing side.
    const bool editando = g ? g->Editando() : false;
    Mostrar(uiEditando, editando);
    Mostrar(uiPausaEditando, editando);
    Mostrar(uiJugando, !editando);
    Mostrar(uiPausaJugando, !editando);
    // Score, combo, bonus, life and stars mean nothing while a level is written (a test-play shows them).
    const auto objeto = [](Component* c) { return c ? c->gameObject() : nullptr; };
    for (GameObject* o : {contScore, objeto(bgCombo), objeto(bgBonus), objeto(sliderVida), objeto(logoVosk),
                          padreDeAnimatorsEstrellas ? padreDeAnimatorsEstrellas->gameObject() : nullptr})
        Mostrar(o, !editando);
}

// Turns off the effects of all the multipliers at once, whichever was on, and sets the materials
// back to black. It is safe to repeat: Start, a lost bonus, a win and InvocarKaioken all call it.
void UIGameplay::DesactivarKaioken() {
    for (ActivadorDeParticulas* e : {efectoBonus2, efectoBonus3, efectoBonus4})
        if (e) e->DesactivarParticulas();
    Mostrar(efectoKaiokenCartel, false);
    for (Material* m : voskMaterials)
        if (m) m->SetColor("_color", Colors::Black);
    Mostrar(smokeScreen[0], false);
    Mostrar(smokeScreen[1], false);
}

void UIGameplay::InvocarKaioken(int bonus) {
    DesactivarKaioken();
    // Tested after the clean-up above, so at low quality the effects of an earlier multiplier
    // still go off and no new ones come on.
    if (QualityManager::currentSettings == GraphicsQuality::Low) return;
    switch (bonus) {
        case 4:
            if (efectoBonus4) efectoBonus4->ActivarParticulas();
            Mostrar(efectoKaiokenCartel, true);
            Mostrar(smokeScreen[0], false);
            Mostrar(smokeScreen[1], true);
            for (Material* m : voskMaterials)
                if (m) {
                    m->SetColor("_color", colorKaiokenVosk);
                    m->SetFloat("_power", 1.5f);
                }
            break;
        case 3:
            if (efectoBonus3) efectoBonus3->ActivarParticulas();
            Mostrar(smokeScreen[0], true);
            break;
        case 2:
            if (efectoBonus2) efectoBonus2->ActivarParticulas();
            break;
        // Any other multiplier, such as 1 or 5, leaves everything off.
        default: break;
    }
}

// Each term adds 1 when it is on and 0 when it is off or not assigned, so the result goes from 0
// to 6. The colour of the materials doesn't count.
int UIGameplay::EfectosActivos() const {
    int n = 0;
    for (ActivadorDeParticulas* e : {efectoBonus2, efectoBonus3, efectoBonus4}) n += e && e->Emitiendo();
    for (GameObject* o : {efectoKaiokenCartel, smokeScreen[0], smokeScreen[1]}) n += o && o->ActiveSelf();
    return n;
}

void UIGameplay::MarcarObjetivoCompletado() {
    // The tick doubles as the memory of having announced the objective: while it is on, further
    // calls stay silent. MarcarObjetivoFallado turns it off, and a later completion can then sound
    // again. It must be read before it is switched on below.
    const bool yaMostrado = objetivoTilde && objetivoTilde->enabled();
    if (!yaMostrado) {
        MngGameplay* g = Gameplay();
        auto info = g ? g->NivelDeCampaniaEnJuego() : std::nullopt;
        // Only the combo objective is announced by sound here.
        if (info && info->objetivo == TypeOfObjective::ComboMayor) Sonido(AudioId::ObjetivoCompletado);
    }
    if (objetivoTilde) objetivoTilde->SetEnabled(true);
    if (objetivoCruz) objetivoCruz->SetEnabled(false);
}

void UIGameplay::MarcarObjetivoFallado() {
    if (objetivoTilde) objetivoTilde->SetEnabled(false);
    if (objetivoCruz) objetivoCruz->SetEnabled(true);
}

void UIGameplay::ActualizarNotasPerdidas(int32_t cuentaMiss) {
    // A negative count leaves the text as it was.
    if (cuentaMiss >= 0 && textObjExtra)
        textObjExtra->SetText(FormatearTexto(LanguageManager::Trad("ui_missed"), std::to_string(cuentaMiss)));
}

void UIGameplay::DesactivarBtnPausa() {
    if (botonPausa) botonPausa->gameObject()->SetActive(false);
}
void UIGameplay::ActivarBtnPausa() {
    if (botonPausa) botonPausa->gameObject()->SetActive(true);
}

// --- Score, life, combo, stars, bonus ------------------------------------------------------------------------

void UIGameplay::AlVariarVidaNormalizada(float vidaNorm) {
    if (sliderVida) sliderVida->SetValue(vidaNorm);
}

void UIGameplay::AlVariarPuntos(float puntos) { Puntos(puntos); }

// Looks for the animators once, on first use, and remembers that it looked even if it found none.
// The pointers lead inside the AnimatorUI components, so they hold only while those components
// live.
void UIGameplay::BuscarAnimators() {
    if (animsBuscados_) return;
    animsBuscados_ = true;
    if (textCombos)
        if (auto* a = textCombos->gameObject()->GetComponent<AnimatorUI>()) animCombo_ = &a->animator;
    if (textBonus)
        if (auto* a = textBonus->gameObject()->GetComponent<AnimatorUI>()) animBonus_ = &a->animator;
}

void UIGameplay::AlVariarCombo(int32_t combo) {
    BuscarAnimators();
    Combo(combo);
    if (animCombo_) animCombo_->SetTrigger(trigAnimAumenta);
}

namespace {
// Collects animators depth first, a parent before its children, which fixes the number each star
// gets. The root is taken even when inactive; below it, an inactive object is skipped with its
// whole branch.
void Reunir(Transform& t, std::vector<Animator*>& out, bool raiz) {
    if (!raiz && !t.gameObject()->ActiveInHierarchy()) return;
    if (auto* a = t.gameObject()->GetComponent<AnimatorUI>()) out.push_back(&a->animator);
    for (Transform* c : t.Children()) Reunir(*c, out, false);
}
}  // namespace

void UIGameplay::AlVariarEstrellas(int32_t estrella, float porcentaje) {
    // Gathered at the first star change and kept. Stars inactive at that moment are left out and
    // don't take up an index.
    if (animatorsEstrellas.empty() && padreDeAnimatorsEstrellas) Reunir(*padreDeAnimatorsEstrellas, animatorsEstrellas, true);
    if (estrella < 0 || static_cast<std::size_t>(estrella) >= animatorsEstrellas.size()) return;
    // Maps the progress of 0 to 1 onto 0.15 to 0.80: half a star gives 0.5 × 0.65 + 0.15 = 0.475.
    animatorsEstrellas[static_cast<std::size_t>(estrella)]->SetFloat(floatEstadoEstrella, porcentaje * 0.65f + 0.15f);
}

void UIGameplay::AlVariarBonus(const ComboBonus* anterior, const ComboBonus* nuevo) {
    if (!textBonus) return;
    // A null bonus means the plain ×1.
    const int a = anterior ? anterior->multiplicador : 1;
    const int n = nuevo ? nuevo->multiplicador : 1;
    textBonus->SetText(FormatearTexto(formatoBonus, std::to_string(n)));
    ColorearInterfaz(n - 1);
    BuscarAnimators();
    if (animBonus_) animBonus_->SetTrigger(trigAnimAumenta);
    // Going from ×2 to ×3 paints with colour 2 and starts the effects of 3. Any drop turns them
    // all off, so falling from ×4 to ×2 doesn't bring back those of 2. An equal multiplier changes
    // no effect.
    if (a < n) InvocarKaioken(n);
    else if (n < a) DesactivarKaioken();
}

void UIGameplay::ColorearInterfaz(int colorN) {
    // A multiplier without a colour of its own keeps the last one of the list.
    if (coloresBonus.empty()) return;
    // The empty list has to be ruled out first: the upper limit would be −1, below the lower one,
    // which clamp doesn't allow. With four colours, a colorN of 6 uses index 3.
    const Color c = coloresBonus[static_cast<std::size_t>(std::clamp(colorN, 0, static_cast<int>(coloresBonus.size()) - 1))];
    for (Image* i : {bgBonus, bgCombo, sliderVidaFill, bgObjetivo, logoVosk})
        if (i) i->color = c;
}

// --- Play controls and the end of the level ---------------------------------------------------------------

void UIGameplay::Play() {
    Sonido(AudioId::SettingsButton);
    if (MngGameplay* g = Gameplay()) g->Play();
    Mostrar(popUpPausa, false);
}

void UIGameplay::Pausa() {
    Sonido(AudioId::SettingsButton);
    // Returns before the pause sound and the pop-up, so the same button ends a test-play without
    // pausing.
    if (MngGameplay* g = Gameplay(); g && g->Probando()) return g->TerminarPrueba();  // a test-play goes back
    Sonido(AudioId::PopPause);
    if (MngGameplay* g = Gameplay()) g->Pause();
    // Filled in before it is shown, so the pop-up opens with the current name, song and note
    // count.
    RefrescarPausaEditor();
    Mostrar(popUpPausa, true);
    RefrescarCubierta();
}

void UIGameplay::ResumeFromPause() {
    Sonido(AudioId::SettingsButton);
    if (MngGameplay* g = Gameplay()) g->ResumeFromPause();
    Mostrar(popUpPausa, false);
    RefrescarCubierta();
}

// Fraction of the window's height that the editor's strip takes, 0 when not editing or when a size
// is missing. With a 1080 × 1920 reference and a strip 200 high, a 540 × 1920 window has scale
// 0.5, so the strip takes 100 of 1920 pixels, about 0.05. The cap of 0.45 leaves more than half of
// the height free.
float UIGameplay::ReservaDelEditor(int pixelWidth, int pixelHeight) const {
    const MngGameplay* g = Gameplay();
    const auto* canvas = GetComponent<Canvas>();
    if (!g || !g->Editando() || !tiraEditor || !canvas || pixelWidth <= 0 || pixelHeight <= 0) return 0.0f;
    const glm::vec2 ref = canvas->referenceResolution;
    if (ref.x <= 0.0f || ref.y <= 0.0f) return 0.0f;
    // The display's canvas grows to the window (its scale is the smaller of the two ratios).
    const float escala = std::min(static_cast<float>(pixelWidth) / ref.x, static_cast<float>(pixelHeight) / ref.y);
    return std::clamp(tiraEditor->sizeDelta.y * escala / static_cast<float>(pixelHeight), 0.0f, 0.45f);
}

// Only registers the component; RefrescarCubierta disables it when a pop-up next covers the
// display.
void UIGameplay::OcultarBajoPopups(Component* c) {
    if (c) bajoPopups_.push_back({c->ref(), c->enabled()});
}

void UIGameplay::RefrescarCubierta() {
    const auto activo = [](const GameObject* o) { return o && o->ActiveSelf(); };
    const bool cubierto = activo(popUpPausa) || activo(popUpGano) || activo(popUpPerdio);
    for (CanvasGroup* capa : capasSobrePlayfield)
        if (capa) capa->alpha = cubierto ? 0.0f : 1.0f;
    // The part below must run only on a change. A second pass while covered would record the
    // components as disabled, since the first pass disabled them, and they would stay off after
    // the pop-up closes.
    if (cubierto == cubierto_) return;
    cubierto_ = cubierto;
    for (Oculto& o : bajoPopups_) {
        if (!o.componente || o.componente->IsDestroyed()) continue;
        if (cubierto) {
            // Remembers the state at the moment of covering, so a component that was already off
            // isn't switched on afterwards.
            o.estaba = o.componente->enabled();
            o.componente->SetEnabled(false);
        } else if (o.estaba) {
            o.componente->SetEnabled(true);
        }
    }
}

// Picks the text in order: life at zero unless the keeper says the objective was the cause, then
// the missed-notes text with its limit, then the general failure text.
std::string UIGameplay::MotivoDePerdida() const {
    const MngVidaYPuntos* k = VidaYPuntos();
    if (!k || !k->perdioPorObjetivos) return LanguageManager::Trad("ui_lost_life_zero");
    MngGameplay* g = Gameplay();
    const auto info = g ? g->NivelDeCampaniaEnJuego() : std::nullopt;
    if (info && info->objetivo == TypeOfObjective::NotasPerdidas)
        return FormatearTexto(LanguageManager::Trad("ui_lost_notas_perdidas"), std::to_string(info->cantidad));
    return LanguageManager::Trad("ui_objective_fail");
}

void UIGameplay::AlPerder() {
    if (textMotivoPerdio) textMotivoPerdio->SetText(MotivoDePerdida());
    Mostrar(popUpPerdio, true);
}

void UIGameplay::AlGanar() {
    MngGameplay* g = Gameplay();
    // While editing there is nothing to win: the clock goes back to the start and the pause pop-up
    // opens.
    if (g && g->Editando()) {
        g->Tiempo(0.0);
        Pausa();
        return;
    }
    // Without a win pop-up nothing is hidden, so the playing display stays as it is.
    if (!popupWin) return;
    if (textLevelName) textLevelName->gameObject()->SetActive(false);
    Mostrar(contObjetivo, false);
    Mostrar(contScore, false);
    if (botonPausa) botonPausa->gameObject()->SetActive(false);
    DesactivarKaioken();
    Mostrar(popUpGano, true);
    popupWin->gameObject()->SetActive(true);
    if (mostrarBarraSuperior) mostrarBarraSuperior();
}

// --- Editor -----------------------------------------------------------------------------------------------

void UIGameplay::LimpiarCancion() {
    Sonido(AudioId::SettingsButton);
    MngGameplay* g = Gameplay();
    if (!g || !g->Editando()) return;
    // The clearing itself belongs to the hook; without one, the button only closes the pop-up.
    if (limpiarNivel) limpiarNivel();
    Mostrar(popUpPausa, false);
}

void UIGameplay::DeshacerCambiosNivel() {
    Sonido(AudioId::SettingsButton);
    MngGameplay* g = Gameplay();
    if (!g || !g->Editando()) return;
    if (deshacerCambiosNivel) deshacerCambiosNivel();
    Mostrar(popUpPausa, false);
}

void UIGameplay::CompartirCancion() {
    MngGameplay* g = Gameplay();
    if (!g || !g->Editando()) return;
    if (compartirNivel) compartirNivel();
}

void UIGameplay::ToggleBorrar() {
    // Flips what the getter reports, so with hooks set it is their state that toggles and not the
    // local copy.
    BorrandoNotas(!BorrandoNotas());
    Sonido(AudioId::SettingsButton);
}

void UIGameplay::DeshacerPaso() {
    Sonido(AudioId::SettingsButton);
    if (MngGameplay* g = Gameplay(); g && g->Editando()) g->Deshacer();
}

void UIGameplay::RehacerPaso() {
    Sonido(AudioId::SettingsButton);
    if (MngGameplay* g = Gameplay(); g && g->Editando()) g->Rehacer();
}

namespace {
// The grid divisions the editor offers, in the order its button steps through them.
constexpr std::array<int32_t, 6> kDivisiones{1, 2, 3, 4, 6, 8};
}  // namespace

void UIGameplay::CambiarDivision() {
    Sonido(AudioId::SettingsButton);
    MngGameplay* g = Gameplay();
    if (!g || !g->Editando()) return;
    const int32_t actual = g->DivisionDeBeats();
    const auto* it = std::find(kDivisiones.begin(), kDivisiones.end(), actual);
    // Steps to the next division and wraps round: 4 goes to 6, and 8 goes back to 1. A value
    // outside the list, such as 5, also restarts at 1.
    g->CambiarDivisionDeBeats(it == kDivisiones.end() || it + 1 == kDivisiones.end() ? kDivisiones.front() : *(it + 1));
}

void UIGameplay::AlternarMetronomo() {
    Sonido(AudioId::SettingsButton);
    if (MngGameplay* g = Gameplay(); g && g->Editando()) g->metronomo = !g->metronomo;
}

void UIGameplay::ProbarDesdeAqui() {
    Sonido(AudioId::SettingsButton);
    if (MngGameplay* g = Gameplay(); g && g->Editando()) g->ProbarDesdeAqui();
}

void UIGameplay::MostrarMensaje(const std::string& texto) {
    if (!textMensajeEditor) return IUIGameplay::MostrarMensaje(texto);
    textMensajeEditor->SetText(texto);
    if (Transform* p = textMensajeEditor->transform().Parent()) p->gameObject()->SetActive(true);
    // Measured in unscaled time, so the message still expires when the game's time scale is zero.
    // A new message replaces the text and restarts the count; Update hides the parent when it
    // ends.
    mensajeHasta_ = static_cast<float>(Time::UnscaledTime()) + segundosMensaje;
}

// --- The pause pop-up's editor actions ------------------------------------------------------------------

void UIGameplay::RefrescarPausaEditor() {
    MngGameplay* g = Gameplay();
    const bool usuario = GlobalData::nivelDeUsuario != nullptr;
    const bool editando = g && g->Editando();
    // Edit is offered only while a user level is being played, not while it is being written.
    if (botonEditarNivel) botonEditarNivel->gameObject()->SetActive(usuario && !editando);
    // Practice shares its row with a user level's Edit button.
    if (botonPractica && botonEditarNivel) {
        const bool juntos = usuario && !editando;
        // Two buttons 172 wide centred at ±94 cover 8 to 180 on each side, leaving a gap of 16.
        // Together they span the 360 that one button takes alone, assuming centred pivots.
        for (auto [b, x] : {std::pair{botonPractica, 94.0f}, std::pair{botonEditarNivel, -94.0f}})
            if (auto* rt = b->gameObject()->GetComponent<RectTransform>()) {
                rt->sizeDelta.x = juntos ? 172.0f : 360.0f;
                rt->anchoredPosition.x = juntos ? x : 0.0f;
            }
    }
    // From here on g can't be null, because editando is true only with a manager.
    if (!editando) return;
    // A field being typed in is left alone, otherwise the refresh would wipe out the unsaved text.
    if (campoNombreNivel && !campoNombreNivel->isFocused()) campoNombreNivel->SetText(g->customLevelName);
    if (textCancionPausa) {
        auto song = GlobalData::CurrentSong();
        textCancionPausa->SetText(song ? song->strSongName : std::string());
    }
    if (textNotasPausa)
        textNotasPausa->SetText(FormatearTexto(formatoNotasCount, std::to_string(g->Notas().size()),
                                               std::to_string(LevelData::MAX_NOTAS_CUSTOM)));
}

namespace {
// The name typed into the pause pop-up's field, without the spaces around it.
std::string NombreDelCampo(const InputField* campo) {
    if (!campo) return {};
    const std::string& s = campo->text();
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    // For two spaces, "My song" and one more space, the first letter is at 2 and the last at 8, so
    // 7 characters are kept. A text of spaces alone has returned empty above.
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}
}  // namespace

// Shared by save-and-play and save-and-leave, which differ only in the manager method passed in.
// An empty name shows a message and nothing is saved.
void UIGameplay::GuardarConNombre(void (MngGameplay::*guardar)(const std::string&)) {
    Sonido(AudioId::SettingsButton);
    MngGameplay* g = Gameplay();
    if (!g) return;
    const std::string nombre = NombreDelCampo(campoNombreNivel);
    if (nombre.empty()) return MostrarMensaje(LanguageManager::Trad("editor_create_name"));
    (g->*guardar)(nombre);
}

void UIGameplay::JugarNivel() { GuardarConNombre(&MngGameplay::SaveAndPlay); }
void UIGameplay::GuardarNivel() { GuardarConNombre(&MngGameplay::SaveAndBack); }

void UIGameplay::EditarNivel() {
    Sonido(AudioId::SettingsButton);
    MngGameplay* g = Gameplay();
    if (!g) return;
    // Editing needs an author's name first; without one the player gets a message and stays in the
    // level.
    if (GlobalData::AuthorName().empty()) return MostrarMensaje(LanguageManager::Trad("editor_create_author"));
    g->EditLevel();
}

void UIGameplay::SalirSinGuardar() {
    Sonido(AudioId::SettingsButton);
    if (MngGameplay* g = Gameplay()) g->DontSaveAndBack();
}

void UIGameplay::SaltoAdelante() {
    if (MngGameplay* g = Gameplay()) g->Tiempo(g->Tiempo() + tiempoSaltadoAdelante);
    Sonido(AudioId::SettingsButton);
}

void UIGameplay::SaltoAtras() {
    if (MngGameplay* g = Gameplay()) g->Tiempo(g->Tiempo() - tiempoSaltadoAtras);
    Sonido(AudioId::SettingsButton);
}

void UIGameplay::SaltoTemporal(float nuevo) {
    if (saltandoSlider_) return;
    if (MngGameplay* g = Gameplay()) g->TiempoNormalizado(nuevo);
}

// --- Per frame ----------------------------------------------------------------------------------------------

void UIGameplay::Update() {
    // A negative limit means no message is pending.
    if (mensajeHasta_ >= 0.0f && static_cast<float>(Time::UnscaledTime()) >= mensajeHasta_) {
        mensajeHasta_ = -1.0f;
        if (textMensajeEditor)
            if (Transform* p = textMensajeEditor->transform().Parent()) p->gameObject()->SetActive(false);
    }
    if (fadeT_ < 1.0f) {
        // A duration of zero jumps straight to the end and avoids the division. Otherwise, with 2
        // seconds and a frame of 0.5, progress grows by 0.25. This uses scaled time, unlike the
        // message above, so the fade follows the game's time scale.
        fadeT_ = fadeDuracion_ <= 0.0f ? 1.0f : std::min(1.0f, fadeT_ + Time::DeltaTime() / fadeDuracion_);
        const float a = fadeDesde_ + (fadeHasta_ - fadeDesde_) * fadeT_;
        for (Image* i : imgsToFade)
            if (i) i->SetAlpha(a);
        for (Text* t : textsToFade)
            if (t) t->SetAlpha(a);
    }
}

void UIGameplay::LateUpdate() {
    RefrescarCubierta();  // whichever way a pop-up came or went
    MngGameplay* g = Gameplay();
    // Set without notifying, so it doesn't come back through SaltoTemporal as a jump asked for by
    // the player.
    if (sliderCancion && g) sliderCancion->SetValueWithoutNotify(static_cast<float>(g->TiempoNormalizado()));
    if (!g || !g->Editando()) return;
    // The toggles are copied from the real state each frame, so they stay right even if something
    // other than the button changes it.
    if (botonBorrarNotas)
        if (auto* a = botonBorrarNotas->gameObject()->GetComponent<AnimatorUI>()) a->animator.SetBool(boolAnimatorToggle, BorrandoNotas());
    if (botonMetronomo)
        if (auto* a = botonMetronomo->gameObject()->GetComponent<AnimatorUI>()) a->animator.SetBool(boolAnimatorToggle, g->metronomo);
    if (textDivision) {
        const int32_t d = g->DivisionDeBeats();
        // A division of 0 or less is written as 1/16.
        const std::string texto = d > 0 ? "1/" + std::to_string(d) : "1/16";
        if (textDivision->text() != texto) textDivision->SetText(texto);
    }
    if (textCantNotasSombra) {
        // Rebuilt only when the count changes.
        const auto n = g->Notas().size();
        // The empty text is tested too, because at the start the stored count may already equal
        // the real one and the label would stay blank.
        if (n != ultimaCuenta_ || textCantNotasSombra->text().empty()) {
            ultimaCuenta_ = n;
            textCantNotasSombra->SetText(
                FormatearTexto(formatoNotasCount, std::to_string(n), std::to_string(LevelData::MAX_NOTAS_CUSTOM)));
        }
        if (textCantNotasFill) textCantNotasFill->SetText(textCantNotasSombra->text());
    }
}

// With zero duration the Update call below finishes the fade at once, so everything is transparent
// before this returns.
void UIGameplay::SettearAlphaZero() {
    fadeDesde_ = fadeHasta_ = 0.0f;
    fadeT_ = 0.0f;
    fadeDuracion_ = 0.0f;
    Update();
}

void UIGameplay::FadearIn() {
    // The first image, or the first text if there are no images, gives the starting alpha for all
    // of them. Elements that had another alpha jump to it on the first frame. If that first
    // element is null, the fade starts from 0.
    fadeDesde_ = imgsToFade.empty() ? (textsToFade.empty() || !textsToFade[0] ? 0.0f : textsToFade[0]->Alpha())
                                    : (imgsToFade[0] ? imgsToFade[0]->Alpha() : 0.0f);
    fadeHasta_ = 1.0f;
    fadeT_ = 0.0f;
    fadeDuracion_ = 2.0f;
}

// --- Navigation ---------------------------------------------------------------------------------------------

void UIGameplay::NavegarAtras() { Navegar(Destino::Atras); }
void UIGameplay::Replay() { Navegar(Destino::Replay); }
void UIGameplay::GoToNextLevel() { Navegar(Destino::Siguiente); }

// Starts a single trip out of the level: block the input, settle the win's gold, show the
// interstitial if there is a hook for it, then hand over to Terminar.
void UIGameplay::Navegar(Destino d) {
    if (NavegacionEnCurso()) return;
    // After the last campaign level there is no next one: with 10 levels, index 9 goes back to the
    // menu.
    if (d == Destino::Siguiente && GlobalData::NivelDeCampaniaActualIndex() >= GlobalData::CampaniaCount() - 1) {
        NavegarAtras();
        return;
    }
    if (!adBlockingQuad) {
        Log::Warning("UIGameplay: no blocker, navigation goes ahead unguarded");
    } else {
        adBlockingQuad->SetEnabled(true);
        adBlockingQuad->gameObject()->SetActive(true);
    }
    // A win's gold still on offer is paid before the scene is left (continue, as its button would).
    if (popupWin && popupWin->OfertaAbierta()) popupWin->NoDuplicarValor();
    // Read after the offer is settled, because NoDuplicarValor may have changed the pop-up. A
    // duplicated reward goes straight on, without the interstitial.
    if (popupWin && popupWin->duplicated) {
        Terminar(d);
        return;
    }
    if (ocultarBarraSuperior) ocultarBarraSuperior();
    if (adBlockingQuad) adBlockingQuad->color = Colors::Black;
    if (!mostrarInterstitial) {
        Terminar(d);
        return;
    }
    // The callbacks may run after this display has been destroyed. They test this reference before
    // touching any member, which the captured this alone couldn't tell them.
    const Ref<Component> ref = this->ref();
    mostrarInterstitial(
        [this, d, ref] {
            if (!ref) return;
            if (adBlockingQuad) adBlockingQuad->color = Colors::Black;
            Terminar(d);
        },
        [this, ref] {
            // This second callback only keeps the quad black; leaving the scene is up to the
            // first.
            if (ref && adBlockingQuad) adBlockingQuad->color = Colors::Black;
        });
}

void UIGameplay::Terminar(Destino d) {
    switch (d) {
        case Destino::Atras: Transicion(escenaMenu); break;
        case Destino::Replay: {
            auto song = GlobalData::CurrentSong();
            // Without a current song the scene name is empty, and it is still passed on.
            Transicion(song ? song->strSceneForSong : std::string());
            break;
        }
        case Destino::Siguiente: {
            // The index moves before the song is asked for, so the lookup happens with the next
            // level already current.
            GlobalData::NivelDeCampaniaActualIndex(GlobalData::NivelDeCampaniaActualIndex() + 1);
            GlobalData::animarPasoAlSigNivel = false;
            auto song = GlobalData::CurrentSong();
            Transicion(song ? song->strSceneForSong : std::string());
            break;
        }
    }
}

void UIGameplay::Transicion(const std::string& escena) {
    // Each request is noted before the hook runs, and also when there is no hook, in which case it
    // is only logged.
    transiciones.push_back(escena);
    if (iniciarTransicion) iniciarTransicion(escena);
    else Log::Debug("UIGameplay: transition to \"{}\"", escena);
}

}  // namespace rieles
