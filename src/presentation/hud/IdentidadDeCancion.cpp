/*
 * Turns the manager's state into what the player reads around a song: its identity line, a fading
 * start card, a progress fill, a lead-in count and the key labels. The three components with a
 * LateUpdate poll the level clock each frame and tolerate a null manager. The count keeps no
 * running state: Para fixes the tick times once, and Texto maps the wait still left to a word.
 */
#include "presentation/hud/IdentidadDeCancion.h"

#include "engine/core/Settings.h"
#include "engine/core/Utf8.h"
#include "gameplay/MngGameplay.h"
#include "level/DefinicionDificultad.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "presentation/RielesEnPantalla.h"
#include "presentation/hud/ComponentesHud.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"
#include "services/LanguageManager.h"

#include <algorithm>

namespace rieles {
namespace {

// A localised text, or the fallback while the table has no entry for the key.
std::string Traducido(std::string_view clave, std::string_view respaldo) {
    // An empty string and the kNoWord marker both count as no entry.
    const std::string& s = LanguageManager::Trad(clave);
    return s.empty() || s == LanguageManager::kNoWord ? std::string(respaldo) : s;
}

}  // namespace

IdentidadCancion IdentidadCancion::Actual(const MngGameplay& g) {
    IdentidadCancion id;
    if (auto song = GlobalData::CurrentSong()) {
        id.titulo = song->strSongName;
        id.artista = song->strArtist;
    }
    // The emptiness test also makes respaldo[0] valid. An id "hard" looks up "difficulty_hard" and
    // falls back to "Hard"; the unsigned char cast is needed because toupper is undefined for
    // negative values.
    if (g.dificultad && !g.dificultad->id.empty()) {
        std::string respaldo = g.dificultad->id;
        respaldo[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(respaldo[0])));
        id.dificultad = Traducido("difficulty_" + g.dificultad->id, respaldo);
    } else {
        const int n = const_cast<MngGameplay&>(g).CantidadSeccionesRiel();
        id.dificultad = FormatearTexto(Traducido("ui_rails", "{0} rails"), std::to_string(n));
    }
    // A user level wins over the campaign. The campaign index starts at zero, so index 4 reads
    // "Level 5"; with neither, the field stays empty.
    if (GlobalData::nivelDeUsuario) id.nivel = GlobalData::nivelDeUsuario->strName;
    else if (auto c = g.NivelDeCampaniaEnJuego()) id.nivel = Traducido("level", "Level") + " " + std::to_string(c->indice + 1);
    return id;
}

std::string IdentidadCancion::Linea(std::size_t maxLetras) const {
    // Puts the separator only between two non-empty parts, so an empty artist leaves no stray
    // dash.
    const auto unir = [](std::string a, std::string_view sep, const std::string& b) {
        if (b.empty()) return a;
        return a.empty() ? b : a + std::string(sep) + b;
    };
    const std::string completa = unir(unir(titulo, " \u2014 ", artista), " \u00b7 ", dificultad);
    // Counts code points, not bytes, since the dash alone takes three bytes in UTF-8. The shorter
    // line below is not cut, so a long title can still exceed the limit.
    if (Utf8ToU32(completa).size() <= maxLetras) return completa;
    return unir(titulo, " \u00b7 ", dificultad);
}

void TarjetaDeInicio::LateUpdate() {
    if (terminada_ || !gameplay) return;
    const double t = gameplay->Tiempo();
    // With 3 s and a fade of 0.6 s, alpha stays 1 until 2.4 s and is 0.5 at 2.7 s. A zero fade
    // skips the division.
    const float a = fundido > 0.0f ? std::clamp(static_cast<float>((duracion - t) / fundido), 0.0f, 1.0f) : 1.0f;
    if (auto* g = GetComponent<CanvasGroup>()) g->alpha = a;
    if (t >= duracion) {
        // This latch, not the clock, keeps the card finished when a rewind brings the time back
        // under the duration.
        terminada_ = true;
        visible_ = false;
        gameObject()->SetActive(false);
    }
}

void BarraDeProgreso::LateUpdate() {
    if (!gameplay || !relleno) return;
    valor_ = std::clamp(static_cast<float>(gameplay->TiempoNormalizado()), 0.0f, 1.0f);
    relleno->anchorMax.x = valor_;
}

CuentaDeEntrada CuentaDeEntrada::Para(double primeraNota, const std::vector<double>& beats, double umbral) {
    CuentaDeEntrada c;
    if (primeraNota >= umbral) return c;
    const double b0 = beats.empty() ? 0.0 : beats.front();
    // With fewer than two beats the period is half a second. Two equal beats give zero, which the
    // doubling loop must skip or it would never end; the check after it then restores 0.5.
    double p = beats.size() > 1 ? beats[1] - beats[0] : 0.5;
    // A count between 0.3 and 0.9 s a beat: a very slow grid counts in halves, a very fast one in doubles.
    while (p > 0.9) p *= 0.5;
    while (p > 0.0 && p < 0.3) p *= 2.0;
    if (!(p > 0.0)) p = 0.5;
    // The floor plus one keeps the last tick strictly below zero even when the first beat is a
    // multiple of the period. First beat 0.2 and period 0.5 give k0 = 1 and ticks at -1.8, -1.3,
    // -0.8 and -0.3.
    const double k0 = std::floor(b0 / p) + 1.0;  // the first count before zero
    for (int k = 3; k >= 0; --k) c.ticks.push_back(b0 - (k0 + k) * p);
    return c;
}

// Counts the ticks already reached. With ticks from -1.8 to -0.3, one second left means two
// reached, so "2"; 0.2 s left means all four, so "Go!". No ticks give an empty text.
std::string CuentaDeEntrada::Texto(double restante) const {
    const double t = -restante;
    int pasados = 0;
    for (double tick : ticks) pasados += t >= tick ? 1 : 0;
    if (pasados == 0) return {};
    static const char* kCuentas[] = {"3", "2", "1"};
    const int n = static_cast<int>(ticks.size());
    return pasados < n ? kCuentas[std::min(pasados - 1, 2)] : Traducido("ui_go", "Go!");
}

void CuentaAtras::Mostrar(const std::string& s) {
    if (!texto) return;
    // An empty string hides the text and leaves its last content in place.
    texto->SetEnabled(!s.empty());
    if (!s.empty()) texto->SetText(s);
}

bool EtiquetasDeTeclas::Siempre() { return Settings::GetInt(kSettingKey, 0) != 0; }
void EtiquetasDeTeclas::Siempre(bool on) {
    Settings::SetInt(kSettingKey, on ? 1 : 0);
    Settings::Save();
}

void EtiquetasDeTeclas::LateUpdate() {
    Camera* cam = camara ? camara : Camera::Main();
    const Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
    // This chain also guards the loop: a label is switched on only when the manager, camera and
    // canvas exist. The setting is read every frame, so a change needs no restart.
    visibles_ = gameplay && cam && canvas && !gameplay->Editando() && (Siempre() || gameplay->Tiempo() < segundos);
    const int n = gameplay ? std::max(1, gameplay->CantidadSeccionesRiel()) : 0;
    const float escala = canvas ? std::max(canvas->ScaleFactor(), 1e-6f) : 1.0f;
    for (std::size_t i = 0; i < textos.size(); ++i) {
        Text* t = textos[i];
        if (!t) continue;
        const bool on = visibles_ && static_cast<int>(i) < n && i < nombres.size();
        t->SetEnabled(on);
        if (!on) continue;
        t->SetText(nombres[i]);
        const auto riel = static_cast<int>(i);
        // Screen pixels divided by the canvas scale give canvas units, the ones the label's rect
        // uses.
        const glm::vec2 p = glm::vec2(RielesEnPantalla::APantalla(*gameplay, *cam, RielesEnPantalla::LocalDeRiel(*gameplay, riel, zBoton))) / escala;
        // The label's width: the rails' spacing on screen, so neighbours never touch.
        float paso = 120.0f;
        // The last rail measures to its left neighbour; a single rail keeps 120. A spacing of 100
        // gives a label 90 wide.
        if (n > 1) {
            const int v = riel + 1 < n ? riel + 1 : riel - 1;
            paso = std::abs(glm::vec2(RielesEnPantalla::APantalla(*gameplay, *cam, RielesEnPantalla::LocalDeRiel(*gameplay, v, zBoton))).x / escala - p.x);
        }
        if (auto* rt = t->rect()) {
            rt->anchorMin = rt->anchorMax = glm::vec2(0.0f);
            rt->pivot = {0.5f, 0.5f};
            rt->sizeDelta = {std::min(paso * 0.9f, 140.0f), 48.0f};
            // Over the button, or at the screen's foot when the button's middle lies below it.
            const UiRect raiz = canvas->RootRect();
            // Half the width as margin keeps the whole label inside the canvas at the sides.
            rt->anchoredPosition = {std::clamp(p.x, raiz.min.x + rt->sizeDelta.x * 0.5f, raiz.max.x - rt->sizeDelta.x * 0.5f),
                                    std::clamp(p.y, raiz.min.y + 30.0f, raiz.max.y - 30.0f)};
        }
    }
}

}  // namespace rieles
