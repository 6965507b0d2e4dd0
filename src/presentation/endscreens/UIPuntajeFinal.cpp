/*
 * Turns a won run into the win screen and pays its gold, and animates the stars and timing bars
 * shown there. Enabling the screen runs Mostrar, which resets the last showing, fills resultado
 * and the texts, then either shows the end buttons or opens the gold offer. StartWinAnimation,
 * called directly or when the prize chest closes, lets Update fade the panel in and then start the
 * star routine. Each star set to 1 there is noticed by EstrellaFinal, which fills the image and
 * pulses it. ofertaAbierta_ and pagado_ are shared by both payment paths, so one showing pays
 * once.
 */
#include "presentation/endscreens/UIPuntajeFinal.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/MngVidaYPuntos.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "presentation/endscreens/EstrellaFinal.h"
#include "presentation/endscreens/PopPremioExtra.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"
#include "services/LanguageManager.h"
#include "sharing/LinkAnalyticsManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace rieles {

// --- EstrellaFinal ------------------------------------------------------------------------------------------

void EstrellaFinal::LateUpdate() {
    // The star counts as full from 1.0 up; a missing parameter reads as not full. Only a change of
    // that state starts or cancels the pulse, so a star that stays full pulses once.
    const bool llena = animator.HasParameter(parametro) && animator.GetFloat(parametro) >= 1.0f;
    if (llena != llena_) {
        llena_ = llena;
        // A negative t_ means no pulse is running.
        t_ = llena ? 0.0f : -1.0f;
    }
    if (relleno) relleno->fillAmount = llena ? 1.0f : 0.0f;
    auto* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    if (t_ < 0.0f) {
        rt->scale = {1.0f, 1.0f};
        return;
    }
    t_ += Time::UnscaledDeltaTime();
    const float k = std::clamp(t_ / duracion, 0.0f, 1.0f);
    // Half a sine wave: the scale leaves 1, peaks at escala halfway and is back at 1 at the end.
    // With an escala of 1.3, k = 0.5 gives 1.3.
    const float s = 1.0f + (escala - 1.0f) * std::sin(k * 3.14159265f);
    rt->scale = {s, s};
    if (k >= 1.0f) t_ = -1.0f;
}

// --- HistogramaDeTiempos ------------------------------------------------------------------------------------

void HistogramaDeTiempos::Mostrar(const TiemposDeCorrida& t) {
    tiempos_ = t;
    // max_element must not be dereferenced on an empty range, so an empty histogram takes 0 as its
    // maximum, and all bars then fall back to the minimum height.
    const int maximo = t.histograma.empty() ? 0 : *std::max_element(t.histograma.begin(), t.histograma.end());
    const int n = static_cast<int>(barras.size());
    for (int i = 0; i < n; ++i) {
        Image* b = barras[static_cast<std::size_t>(i)];
        if (!b) continue;
        // Bars beyond the last bin count as empty, so the row may hold more bars than the
        // histogram has bins.
        const int cuenta = i < static_cast<int>(t.histograma.size()) ? t.histograma[static_cast<std::size_t>(i)] : 0;
        // Heights are relative to the fullest bin: with altoMaximo at 80 and a maximum of 20 hits,
        // a bin of 5 gets 20 units.
        const float alto = maximo > 0 ? altoMaximo * static_cast<float>(cuenta) / static_cast<float>(maximo) : 0.0f;
        if (auto* rt = b->rect()) rt->sizeDelta.y = std::max(altoMinimo, alto);
        // The middle bar splits early from late: of 7 bars, index 3 is the centre, 0 to 2 are
        // early and 4 to 6 late.
        const int centro = n / 2;
        const Color c = i == centro ? colorCentro : i < centro ? colorTemprano : colorTarde;
        b->color = Color(c.r, c.g, c.b, cuenta > 0 ? 1.0f : 0.25f);
    }
}

// --- UIPuntajeFinal ------------------------------------------------------------------------------------------

void UIPuntajeFinal::Sonido(AudioId id) {
    if (audio) audio->PlaySound(id);
}

void UIPuntajeFinal::Start() {
    // The upper bound is exclusive, so this gives 1, 2 or 3.
    cantGemas = Random::Global().Range(1, 4);
    if (botonDuplicar) botonDuplicar->onClick.AddListener([this] { DuplicarValor(); });
    if (botonContinuar) botonContinuar->onClick.AddListener([this] { NoDuplicarValor(); });
}

void UIPuntajeFinal::OnEnable() { Mostrar(); }

// Drops a fade or star sequence in progress. The next enable goes through Mostrar and starts again
// from empty stars.
void UIPuntajeFinal::OnDisable() {
    animando_ = false;
    StopAllRoutines();
}

// Makes uiCantidadNotas line up with the precision levels, so that index i is the row of level i;
// Mostrar relies on this when it writes the counts. It needs a first row as the model and does its
// work once, with later showings reusing the rows.
void UIPuntajeFinal::ConstruirFilas() {
    if (filasConstruidas_ || uiCantidadNotas.empty() || !uiCantidadNotas[0]) return;
    filasConstruidas_ = true;
    MngGameplay* g = Gameplay();
    if (!g) return;
    const auto& niveles = g->Definicion().valorDePrecisions;
    UICantidadNotasPrecision* primera = uiCantidadNotas[0];
    Transform* padre = primera->transform().Parent();
    // The rows already beside the first one, then a copy of the first for every level still without one.
    std::vector<UICantidadNotasPrecision*> filas;
    // Child order decides which level a row gets, so reordering the rows in the scene reassigns
    // them.
    if (padre)
        for (Transform* t : padre->Children())
            if (auto* f = t->gameObject()->GetComponent<UICantidadNotasPrecision>()) filas.push_back(f);
    if (filas.empty()) filas.push_back(primera);
    // Without a nuevaFila callback no rows are added, and levels past the existing rows stay
    // without one.
    for (std::size_t i = filas.size(); i < niveles.size() && nuevaFila; ++i) filas.push_back(nuevaFila(padre, static_cast<int>(i)));
    for (std::size_t i = 0; i < filas.size(); ++i) {
        UICantidadNotasPrecision* f = filas[i];
        if (!f) continue;
        // Rows left over when there are fewer levels than rows are switched off but stay in the
        // list.
        const bool conNivel = i < niveles.size();
        f->gameObject()->SetActive(conNivel);
        if (!conNivel) continue;
        f->Precision(&niveles[i]);
        // The level's name is a key of the language table, or shown as it stands when it is not one.
        if (f->textoNombreNotas) f->textoNombreNotas->SetText(finales::Etiqueta(niveles[i].nombreDePrecision, niveles[i].nombreDePrecision));
        f->CantNotas(0);
    }
    uiCantidadNotas = std::move(filas);
}

// Gives the star animators in display order, since star e is paired with fracciones_[e]. An
// explicit list wins; otherwise the children of padreDeEstrellas are walked depth first, each
// object before its own children.
std::vector<Animator*> UIPuntajeFinal::Estrellas() {
    if (!animatorsEstrellas.empty() || !padreDeEstrellas) return animatorsEstrellas;
    std::vector<Animator*> out;
    // A lambda cannot name itself, so it receives itself as the first argument in order to
    // recurse.
    const auto reunir = [&](auto&& self, Transform& t) -> void {
        if (auto* a = t.gameObject()->GetComponent<AnimatorUI>()) out.push_back(&a->animator);
        for (Transform* h : t.Children()) self(self, *h);
    };
    for (Transform* h : padreDeEstrellas->Children()) reunir(reunir, *h);
    return out;
}

// Rebuilds the whole screen from the current run. The order matters: the stored result is read for
// the record and for the replay check before the new one is saved near the end.
void UIPuntajeFinal::Mostrar() {
    // 1. The animation waits; the rows exist; the chest is hidden.
    animando_ = false;
    // A star routine left from an earlier showing would otherwise go on filling stars that are
    // being emptied here.
    StopAllRoutines();
    estrellasAnimadas_ = 0;
    ConstruirFilas();
    if (popPremioExtra) popPremioExtra->gameObject()->SetActive(false);
    for (Animator* a : Estrellas())
        if (a) a->SetFloat(floatEstadoEstrella, 0.0f);

    MngGameplay* g = Gameplay();
    MngVidaYPuntos* k = VidaYPuntos();
    // Only a won run has a result to show, store and pay.
    if (!g || !g->ganaste) return;
    const auto campania = g ? g->NivelDeCampaniaEnJuego() : std::nullopt;
    // A practice run ends as a user level does: nothing stored, nothing paid, replay or back.
    const bool practica = g->practica.activa;
    // From here on usuario covers every run without a campaign reward, practice included. It
    // leaves nivel null, which also turns off the record and the saving below.
    const bool usuario = practica || GlobalData::nivelDeUsuario != nullptr || !campania;
    NivelDeCampania* nivel = usuario ? nullptr : GlobalData::NivelDeCampaniaActual();
    // -1 marks a run outside the campaign; CambiarBotones reads it to choose the button group.
    indiceCampania_ = campania && !practica ? campania->indice : -1;

    // 2. A new result.
    resultado = LevelResult{};
    resultado.completado = true;
    resultado.maxCombo = k ? k->maxCombo : 0;
    if (textMaxCombo) textMaxCombo->SetText(finales::FormatearNumero(formatoMaxCombo, resultado.maxCombo));
    if (textCompletado)
        textCompletado->SetText(practica ? finales::Etiqueta("practice_no_reward", "Practice \u2014 no reward")
                                         : finales::Etiqueta("score_completed", "Completed"));

    // 3. The title.
    std::string titulo;
    if (GlobalData::nivelDeUsuario) titulo = GlobalData::nivelDeUsuario->strName;
    else if (campania)
        titulo = finales::Etiqueta("level", "Level") + " " + std::to_string(campania->indice + 1) + ": " +
                 (nivel ? nivel->NombreDeCancion() : std::string());
    if (textTitulo) textTitulo->SetText(titulo);
    if (textTituloSombra) textTituloSombra->SetText(titulo);

    // 4. Stars: the fractions earned, stopping after the first one below 1.
    const DefinicionDePuntajesCombosEtc* def = g ? &g->Definicion() : nullptr;
    fracciones_.clear();
    resultado.cantEstrellasFloat = 0.0f;
    if (def && k) {
        // Stars are earned in order. Fractions of 1, 1 and 0.4 add up to 2.4 and end the loop, so
        // fracciones_ may be shorter than the number of stars.
        for (int e = 0; e < def->CantidadDeEstrellas(); ++e) {
            const float f = def->PorcentajeDeEstrella(e, k->puntos, k->puntajeMaximo, k->DificultadEstrellas());
            fracciones_.push_back(f);
            resultado.cantEstrellasFloat += f;
            if (f < 1.0f) break;
        }
    }

    // 5. The result from the notes.
    if (g && def && g->levelData && !g->levelData->notasLevel.empty()) {
        const ResultadoDeCorrida r = CalcularResultado(g->levelData->notasLevel, *def);
        for (std::size_t i = 0; i < r.notasPorPrecision.size(); ++i) {
            resultado.NotasPorPrecision(static_cast<int>(i), r.notasPorPrecision[i]);
            if (i < uiCantidadNotas.size() && uiCantidadNotas[i]) uiCantidadNotas[i]->CantNotas(r.notasPorPrecision[i]);
        }
        resultado.precision = r.precision;
        resultado.puntajeFinal = r.puntajeFinal;
    } else {
        for (auto* f : uiCantidadNotas)
            if (f) f->CantNotas(0);
    }
    // precision is a fraction, so 0.95 is shown as 95.
    if (textPrecision) textPrecision->SetText(finales::FormatearNumero(formatoPorcentajePrecision, resultado.precision * 100.0));
    if (textPuntaje) textPuntaje->SetText(finales::FormatearNumero(formatoPuntaje, resultado.puntajeFinal));
    // The record is a campaign level's; a user level keeps none, so its line is hidden.
    const LevelResult guardado = nivel ? nivel->Resultados() : LevelResult{};
    // Strictly greater: equalling the stored score is not a new record.
    nuevoRecord_ = nivel && resultado.puntajeFinal > guardado.puntajeFinal;
    if (filaRecord) filaRecord->SetActive(nivel != nullptr);
    if (textRecord) textRecord->SetText(finales::FormatearNumero(formatoPuntaje, std::max(guardado.puntajeFinal, resultado.puntajeFinal)));
    if (marcaNuevoRecord) marcaNuevoRecord->SetActive(nuevoRecord_);

    // The run's timing, for every level.
    const TiemposDeCorrida tiempos = tiemposDeCorrida ? tiemposDeCorrida() : TiemposDeCorrida{};
    // With no timing source, or no hits, golpes is 0 and the timing displays are hidden.
    if (histograma) {
        histograma->gameObject()->SetActive(tiempos.golpes > 0);
        histograma->Mostrar(tiempos);
    }
    if (textTiempos) {
        textTiempos->gameObject()->SetActive(tiempos.golpes > 0);
        // The mean always carries its sign, so 3.2 prints as +3.2; the spread has none.
        textTiempos->SetText(fmt::format("{} {:+.1f} ms  ·  {} {:.1f} ms", finales::Etiqueta("score_timing_mean", "Mean"),
                                         tiempos.mediaMs, finales::Etiqueta("score_timing_spread", "spread"),
                                         tiempos.desviacionMs));
    }
    if (textTempranos)
        textTempranos->SetText(fmt::format("{} {}", finales::Etiqueta("score_timing_early", "early"), tiempos.tempranos));
    if (textTardios) textTardios->SetText(fmt::format("{} {}", finales::Etiqueta("score_timing_late", "late"), tiempos.tardios));

    // Clears what an earlier payment on this screen left behind: the flags, the tripled panel and
    // the grey gold text.
    duplicated = false;
    pagado_ = false;
    if (contDuplicado) contDuplicado->SetActive(false);
    if (textOro) textOro->color = Colors::White;

    // 6. A user level, a practice run or a replay watched: its buttons at once, no gold, nothing stored or
    //    reported.
    if (usuario || soloMirar) {
        // A closed offer makes both payment methods return at once, even if one of their buttons
        // is still pressed.
        ofertaAbierta_ = false;
        cantCoinsToWin = 0;
        CambiarBotones();
        if (contOro) contOro->SetActive(false);
        StartWinAnimation();
        finales::Enfocar(botonRepetirUsuario);
        return;
    }

    // 7. A campaign level.
    if (contOro) contOro->SetActive(true);
    if (contBotonesDuplicar) contBotonesDuplicar->SetActive(true);
    if (contBotonesCampania) contBotonesCampania->SetActive(false);
    if (contBotonesUsuario) contBotonesUsuario->SetActive(false);
    ofertaAbierta_ = true;
    cantCoinsToWin = k ? OroGanado(k->puntos, k->puntajeMaximo, k->DificultadEstrellas()) : 0;
    // Asked before this result is stored, so it tells whether the level had been won earlier. A
    // first win gets the full gold and sets the flag that moves the campaign on.
    const bool repeticion = nivel && nivel->Completado();
    if (repeticion) {
        cantCoinsToWin = OroDeRepeticion(cantCoinsToWin);
        StartWinAnimation();
    } else {
        GlobalData::animarPasoAlSigNivel = true;
        if (nivel && nivel->HasPremio() && popPremioExtra) {
            // Set before the chest is shown, because the win animation now depends on the chest
            // finishing.
            popPremioExtra->alTerminar = [this] {
                StartWinAnimation();
                finales::Enfocar(botonContinuar);
            };
            // The chest sits on one even dim: the panel waits unseen and fades in once the chest closes.
            if (grupoPanel) grupoPanel->alpha = 0.0f;
            popPremioExtra->Mostrar(nivel->Premio());
        } else {
            StartWinAnimation();
        }
    }
    if (textOro) textOro->SetText(std::to_string(cantCoinsToWin));
    // The product is taken in 64 bits: 800,000,000 coins times 3 would not fit in an int.
    if (textBotonDuplicar)
        textBotonDuplicar->SetText("+ " + std::to_string(static_cast<int64_t>(cantCoinsToWin) * COINS_MUTIPLICATION_FACTOR));
    // Return takes the gold (or, while the chest shows, touches it).
    const bool cofre = popPremioExtra && popPremioExtra->gameObject()->ActiveSelf();
    finales::Enfocar(cofre ? popPremioExtra->botonTocar : botonContinuar);
    // Comes after the record and replay checks, which need the older stored result.
    if (nivel) nivel->GuardarMayorResultado(resultado);
    if (nivel) {
        // Indices count from 0 and are reported from 1, so the first level is sent as 1. The
        // report goes out for each campaign win shown, record or not.
        LinkAnalyticsManager::AddLevelEnd(nivel->NombreDeCancion(), indiceCampania_ + 1, nivel->dificultad + 1,
                                          resultado.CantEstrellas(), resultado.precision * 100.0f,
                                          std::trunc(resultado.puntajeFinal));
    }
}

// Only arms the fade; Update carries it on, and the stars wait until the panel is fully visible.
void UIPuntajeFinal::StartWinAnimation() {
    Sonido(AudioId::PopWinAnim);
    animando_ = true;
    animT_ = 0.0f;
    if (grupoPanel) grupoPanel->alpha = 0.0f;
}

void UIPuntajeFinal::Update() {
    if (!animando_) return;
    // The panel fades in over a quarter second; then the stars.
    animT_ += Time::UnscaledDeltaTime();
    const float k = std::clamp(animT_ / 0.25f, 0.0f, 1.0f);
    // Eases out: halfway through the time the panel is already at 0.75.
    if (grupoPanel) grupoPanel->alpha = 1.0f - (1.0f - k) * (1.0f - k);
    if (k >= 1.0f) {
        // Cleared first, so the star routine is started once per fade.
        animando_ = false;
        AnimarEstrellasAhora();
    }
}

void UIPuntajeFinal::AnimarEstrellasAhora() { StartRoutine(AnimarEstrellas()); }

// Fills the fully earned stars one at a time and stops at the first partial one, which stays
// empty.
Routine UIPuntajeFinal::AnimarEstrellas() {
    const std::vector<Animator*> estrellas = Estrellas();
    for (std::size_t e = 0; e < fracciones_.size() && e < estrellas.size(); ++e) {
        if (fracciones_[e] < 1.0f) break;
        if (estrellas[e]) estrellas[e]->SetFloat(floatEstadoEstrella, 1.0f);
        ++estrellasAnimadas_;
        // The sound rises with each star and stays on the fifth from there on. This needs the five
        // star sounds to have consecutive values in AudioId.
        Sonido(static_cast<AudioId>(static_cast<int>(AudioId::EstrellaPop1) + static_cast<int>(std::min<std::size_t>(e, 4))));
        // Real time, so the sequence advances even when game time is stopped.
        co_await WaitForSecondsRealtime{segundosPorEstrella};
    }
}

// Swaps the offer buttons for the end buttons and moves the focus to the group now visible.
void UIPuntajeFinal::CambiarBotones() {
    if (contBotonesDuplicar) contBotonesDuplicar->SetActive(false);
    const bool usuario = GlobalData::nivelDeUsuario != nullptr || indiceCampania_ < 0;
    if (contBotonesCampania) contBotonesCampania->SetActive(!usuario);
    if (contBotonesUsuario) contBotonesUsuario->SetActive(usuario);
    finales::Enfocar(usuario ? botonRepetirUsuario : botonSiguiente);
}

// Asks for the video but pays nothing itself. The offer stays open meanwhile, so after a failed or
// cancelled video both buttons still work.
void UIPuntajeFinal::DuplicarValor() {
    if (!ofertaAbierta_) return;
    finales::Evento(LinkAnalyticsManager::TOUCHED_DUPLICAR, "LevelNum", finales::NumeroDeNivel(indiceCampania_));
    // The callbacks test this reference before acting, so one arriving after the component is gone
    // does nothing.
    const Ref<Component> ref = this->ref();
    auto vivo = [ref] { return static_cast<bool>(ref); };
    auto alTerminar = [this, vivo] {
        if (vivo()) OnReward();
    };
    auto alFallar = [vivo] {
        if (vivo()) finales::Mensaje(LanguageManager::Trad("shop_no_video"), {}, false);
    };
    auto alCancelar = [vivo] {
        if (vivo()) finales::Mensaje(LanguageManager::Trad("shop_video_before"), {}, false);
    };
    if (mostrarVideoReward) mostrarVideoReward(alTerminar, alFallar, alCancelar);
    else finales::VideoDelJuego(alTerminar, alFallar, alCancelar);
}

// Pays the tripled gold and the gems. The guard ignores a repeated callback, and one arriving
// after the player already took the plain gold. The product is capped at INT32_MAX before it is
// narrowed to 32 bits.
void UIPuntajeFinal::OnReward() {
    if (!ofertaAbierta_ || pagado_) return;
    ofertaAbierta_ = false;
    pagado_ = true;
    CambiarBotones();
    // Both parts of the reward are saved before either message shows them as given.
    MngCurrency::AddMonedas(static_cast<int32_t>(std::min<int64_t>(
        static_cast<int64_t>(cantCoinsToWin) * COINS_MUTIPLICATION_FACTOR, INT32_MAX)));
    MngCurrency::AddGemas(cantGemas);
    finales::Vuelo(CurrencyType::Oro);
    // The messages form a chain: closing this one opens the gems message, and closing that one
    // runs OnDuplicated.
    const Ref<Component> ref = this->ref();
    finales::Mensaje(LanguageManager::Trad("score_doubled"),
                     [this, ref] {
                         if (ref) OnClosedPopDuplicated();
                     },
                     true);
}

void UIPuntajeFinal::OnClosedPopDuplicated() {
    const std::string gemas = cantGemas == 1 ? LanguageManager::Trad("shop_gem") : LanguageManager::Trad("shop_gems");
    finales::Vuelo(CurrencyType::Gemas);
    const Ref<Component> ref = this->ref();
    finales::Mensaje(LanguageManager::Trad("shop_got") + " " + std::to_string(cantGemas) + " " + gemas,
                     [this, ref] {
                         if (ref) OnDuplicated();
                     },
                     true);
}

// Last step of the chain. The payment was already made in OnReward, so this only updates the
// display and reports the event.
void UIPuntajeFinal::OnDuplicated() {
    duplicated = true;
    if (contDuplicado) contDuplicado->SetActive(true);
    if (textOro) textOro->color = colorGrey;
    if (textOroDuplicado)
        textOroDuplicado->SetText(std::to_string(static_cast<int64_t>(cantCoinsToWin) * COINS_MUTIPLICATION_FACTOR));
    if (textGemasDuplicado) textGemasDuplicado->SetText(std::to_string(cantGemas));
    finales::Evento(LinkAnalyticsManager::DUPLICAR_MONEDAS, "CantGemas", "Gemas_" + std::to_string(cantGemas));
}

// Pays the plain gold. Closing the offer before paying makes a second press, or a video reward
// that comes later, pay nothing.
void UIPuntajeFinal::NoDuplicarValor() {
    if (!ofertaAbierta_ || pagado_) return;
    ofertaAbierta_ = false;
    pagado_ = true;
    CambiarBotones();
    MngCurrency::AddMonedas(cantCoinsToWin);
    finales::Mensaje(LanguageManager::Trad("shop_got") + " " + std::to_string(cantCoinsToWin) + " " +
                         LanguageManager::Trad("score_coins"),
                     {}, false);
    finales::Vuelo(CurrencyType::Oro);
    finales::Evento(LinkAnalyticsManager::NO_DUPLICAR, "LevelNum", finales::NumeroDeNivel(indiceCampania_));
}

}  // namespace rieles
