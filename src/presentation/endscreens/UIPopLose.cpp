/*
 * Decides what a lost run may do next, each time the panel is enabled. Mostrar sorts the loss into
 * practice, an objective that rules out reviving, or a loss that can be revived, and shows either
 * the revive offer or the final buttons. Accepting the offer goes from Revivir through a rewarded
 * video to OnReward, and the run resumes once the player closes the message. Declining leads to
 * MostrarBotonesNoRevivir. The flags revived and esperandoVideo_ keep the offer from being used
 * twice or started twice.
 */
#include "presentation/endscreens/UIPopLose.h"

#include "gameplay/MngGameplay.h"
#include "gameplay/MngVidaYPuntos.h"
#include "presentation/hud/ComponentesHud.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"
#include "services/LanguageManager.h"
#include "sharing/LinkAnalyticsManager.h"

namespace rieles {

void UIPopLose::Start() {
    if (botonRevivir) botonRevivir->onClick.AddListener([this] { Revivir(); });
    if (botonNoRevivir) botonNoRevivir->onClick.AddListener([this] { NoRevivir(); });
}

void UIPopLose::OnEnable() { Mostrar(); }

// The checks run from most to least restrictive and each early case returns, so the revive offer
// at the end is reached when nothing above has ruled it out.
void UIPopLose::Mostrar() {
    if (audio) audio->PlaySound(AudioId::PopPause);
    // A wait left over from an earlier showing would make Revivir ignore its button.
    esperandoVideo_ = false;
    MngGameplay* g = Gameplay();
    const MngVidaYPuntos* k = VidaYPuntos();
    const auto info = g ? g->NivelDeCampaniaEnJuego() : std::nullopt;
    // User levels, and runs with no campaign level, count as having no objective. Any other value
    // therefore proves that info is filled, which is what makes the info->cantidad reads below
    // valid.
    const TypeOfObjective objetivo = info && !GlobalData::nivelDeUsuario ? info->objetivo : TypeOfObjective::None;
    const bool porObjetivos = k && k->perdioPorObjetivos;

    // 1. A practice run offers no revive and says it pays nothing; so does a loss through an objective a revive
    //    cannot mend, with the objective.
    if (g && g->practica.activa) {
        Mostrar(grupoRevivir, false);
        Mostrar(contBotonesFinales, true);
        if (textTitulo) textTitulo->SetText(LanguageManager::Trad("ui_level_failed"));
        if (textObjetivo) textObjetivo->SetText(finales::Etiqueta("practice_no_reward", "Practice \u2014 no reward"));
        Mostrar(textObjetivo, true);
        Mostrar(textTryAgain, false);
        finales::Enfocar(botonReplay);
        return;
    }
    // NotasPerdidas is let through because that loss can still be revived; it is handled further
    // down with its own wording.
    if (porObjetivos && objetivo != TypeOfObjective::NotasPerdidas && objetivo != TypeOfObjective::None) {
        Mostrar(grupoRevivir, false);
        Mostrar(contBotonesFinales, true);
        if (textTitulo) textTitulo->SetText(LanguageManager::Trad("ui_objective_fail"));
        const auto idx = static_cast<std::size_t>(objetivo);
        // An objective beyond the end of the description table gets an empty key, and so an empty
        // text, instead of an out-of-range read.
        const std::string_view clave = idx < CampaniaData::descObjectivos.size() ? CampaniaData::descObjectivos[idx] : "";
        if (textObjetivo)
            textObjetivo->SetText(clave.empty() ? std::string()
                                                : FormatearTexto(LanguageManager::Trad(clave), std::to_string(info->cantidad)));
        Mostrar(textObjetivo, true);
        Mostrar(textTryAgain, false);
        finales::Enfocar(botonReplay);
        if (alMostrarFinales) alMostrarFinales();
        return;
    }
    // 2. The objective's text is not for these.
    Mostrar(textObjetivo, false);
    // True for a loss by too many missed notes, where the texts speak of restarting the count;
    // otherwise they speak of lost life.
    const bool porFallos = porObjetivos && objetivo == TypeOfObjective::NotasPerdidas;
    if (textTitulo)
        textTitulo->SetText(porFallos ? FormatearTexto(LanguageManager::Trad("ui_lost_notas_perdidas"), std::to_string(info->cantidad))
                                      : LanguageManager::Trad("ui_lost_life_zero"));
    // After a revive has been used, or when just watching, the final buttons appear with no offer.
    if (revived || soloMirar) {
        MostrarBotonesNoRevivir();
        return;
    }
    // 3. The revive on offer.
    Mostrar(grupoRevivir, true);
    Mostrar(contBotonesFinales, false);
    Mostrar(textTryAgain, false);
    if (textRevivir) textRevivir->SetText(LanguageManager::Trad(porFallos ? "ui_restart_count" : "ui_revive"));
    if (textNoRevivir) textNoRevivir->SetText(LanguageManager::Trad(porFallos ? "ui_dont_restart_count" : "ui_dont_revive"));
    finales::Enfocar(botonRevivir);
}

// Starts the video; the revive itself waits for OnReward. A second press during the wait is
// ignored, and a failed or cancelled video clears the flag so that the player can try again.
void UIPopLose::Revivir() {
    if (revived || esperandoVideo_ || !OfreceRevivir()) return;
    const int indice = GlobalData::NivelDeCampaniaActualIndex();
    finales::Evento(LinkAnalyticsManager::TOUCHED_REVIVIR, "LevelNum", finales::NumeroDeNivel(indice));
    // Must be set before the video is requested: with no advertising manager alFallar runs inside
    // that call, and setting the flag afterwards would leave the button blocked.
    esperandoVideo_ = true;
    // The callbacks can arrive after this component has gone, so each tests ref before touching
    // this.
    const Ref<Component> ref = this->ref();
    auto alTerminar = [this, ref] {
        if (ref) OnReward();
    };
    auto alFallar = [this, ref] {
        if (!ref) return;
        esperandoVideo_ = false;
        finales::Mensaje(LanguageManager::Trad("shop_no_video"), {}, false);
    };
    auto alCancelar = [this, ref] {
        if (!ref) return;
        esperandoVideo_ = false;
        finales::Mensaje(LanguageManager::Trad("shop_video_before"), {}, false);
    };
    if (mostrarVideoReward) mostrarVideoReward(alTerminar, alFallar, alCancelar);
    else finales::VideoDelJuego(alTerminar, alFallar, alCancelar);
}

void UIPopLose::OnReward() {
    esperandoVideo_ = false;
    if (revived) return;
    // Taken now, so no later callback or press can grant a second one on this attempt.
    revived = true;
    Mostrar(grupoRevivir, false);
    if (audio) audio->PlaySound(AudioId::PopReviviste);
    const Ref<Component> ref = this->ref();
    // The game resumes when the message is closed, not when the video ends. The panel is switched
    // off before g->Revivir(), and the event is sent last.
    finales::Mensaje(LanguageManager::Trad("revived"),
                     [this, ref] {
                         if (!ref) return;
                         gameObject()->SetActive(false);
                         if (MngGameplay* g = Gameplay()) g->Revivir();
                         finales::Evento(LinkAnalyticsManager::REVIVIR, "LevelNum",
                                         finales::NumeroDeNivel(GlobalData::NivelDeCampaniaActualIndex()));
                     },
                     true);
}

// Shows the final buttons and reports the refusal. Mostrar calls MostrarBotonesNoRevivir directly
// when there was no offer, so that case is not counted as a refusal.
void UIPopLose::NoRevivir() {
    if (!OfreceRevivir()) return;
    MostrarBotonesNoRevivir();
    finales::Evento(LinkAnalyticsManager::NO_REVIVIR, "LevelNum", finales::NumeroDeNivel(GlobalData::NivelDeCampaniaActualIndex()));
}

// Shared end of the refusal and of a loss with no offer left. alMostrarFinales runs before the
// early return below, so it also fires for user levels and watched runs.
void UIPopLose::MostrarBotonesNoRevivir() {
    Mostrar(grupoRevivir, false);
    Mostrar(contBotonesFinales, true);
    if (textTryAgain) textTryAgain->SetText(LanguageManager::Trad("ui_try_again"));
    Mostrar(textTryAgain, true);
    finales::Enfocar(botonReplay);
    if (alMostrarFinales) alMostrarFinales();
    if (GlobalData::nivelDeUsuario || soloMirar) return;  // a user level has no campaign number to report
    // Index and difficulty are counted from 0 and reported from 1: index 4 with difficulty 0 is
    // sent as level 5, difficulty 1.
    if (NivelDeCampania* n = GlobalData::NivelDeCampaniaActual())
        LinkAnalyticsManager::AddLevelLose(n->NombreDeCancion(), GlobalData::NivelDeCampaniaActualIndex() + 1, n->dificultad + 1);
}

}  // namespace rieles
