/*
 * Turns numbers and formats into display text and drives the small animated pieces frame by frame.
 * The holders built on AnimatorUI read their parameters in LateUpdate, so a value the display
 * writes in that frame's Update is already drawn. The hit-error bar is fed by the manager's note
 * event, or directly through Registrar, into a ring of slots that its Update then ages, colours
 * and places. Fades run on stored elapsed times, and some pieces use unscaled time so that they go
 * on while the game clock is slowed.
 */
#include "presentation/hud/ComponentesHud.h"

#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "gameplay/MngGameplay.h"
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "services/LanguageManager.h"

#include <algorithm>
#include <cmath>

namespace rieles {

// NaN and infinity count as 0. The sign goes on after the padding and takes no digit's place: -5
// with "000" gives -005.
std::string FormatearPuntos(double valor, std::string_view formato) {
    const std::size_t digitos = static_cast<std::size_t>(std::count(formato.begin(), formato.end(), '0'));
    if (!std::isfinite(valor)) valor = 0.0;
    const long long v = std::llround(valor);
    std::string s = std::to_string(v < 0 ? -v : v);
    if (s.size() < digitos) s.insert(0, digitos - s.size(), '0');
    return v < 0 ? "-" + s : s;
}

std::string FormatearTexto(std::string_view formato, std::string_view arg0, std::string_view arg1) {
    std::string out;
    out.reserve(formato.size() + arg0.size() + arg1.size());
    for (std::size_t i = 0; i < formato.size(); ++i) {
        // Needs the closing brace inside the format, so "{0" at the end or "{2}" is copied as it
        // stands. Inserted arguments are not scanned again.
        if (formato[i] == '{' && i + 2 < formato.size() && formato[i + 2] == '}' && (formato[i + 1] == '0' || formato[i + 1] == '1')) {
            out += formato[i + 1] == '0' ? arg0 : arg1;
            i += 2;
        } else {
            out += formato[i];
        }
    }
    return out;
}

// --- ActivadorDeParticulas -------------------------------------------------------------------------------

void ActivadorDeParticulas::ActivarParticulas() {
    gameObject()->SetActive(true);
    emitiendo_ = true;
}

void ActivadorDeParticulas::DesactivarParticulas() {
    // The fraction left in acumulado_ and the step in paso_ are kept for the next activation.
    emitiendo_ = false;
    for (ParticleSystem* p : particulas)
        if (p) p->Clear();
    gameObject()->SetActive(false);
}

void ActivadorDeParticulas::Update() {
    if (!emitiendo_) return;
    const float dt = Time::DeltaTime();
    // Carries the fraction over: 40 per second at 60 frames a second adds about 0.67 a frame, so
    // two particles come out every three frames. Each system in the group emits the full n.
    acumulado_ += porSegundo * dt;
    const int n = static_cast<int>(acumulado_);
    acumulado_ -= static_cast<float>(n);
    for (ParticleSystem* p : particulas) {
        if (!p) continue;
        for (int i = 0; i < n; ++i) {
            // A spread of emitters along the width, stepping through a fixed pattern.
            ++paso_;
            // Both factors lie in [-1, 1]. Step 1 gives 919 and 729, so f is about 0.84 and g
            // about 0.46; height and depth share g and move together.
            const float f = static_cast<float>((paso_ * 7919u) % 1000u) / 999.0f * 2.0f - 1.0f;
            const float g = static_cast<float>((paso_ * 104729u) % 1000u) / 999.0f * 2.0f - 1.0f;
            p->Emit(origen + glm::vec3(dispersion.x * f, dispersion.y * g, dispersion.z * g), 1);
        }
        p->Update(dt);
        p->Draw(material);
    }
}

// --- Animated holders -------------------------------------------------------------------------------------

void PulsoAumenta::LateUpdate() {
    // Consumed before the early return, so a trigger does not stay pending when there is no
    // rectangle. A new one during a pop starts it over.
    if (animator.ConsumeTrigger(trigger)) t_ = 0.0f;
    auto* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt || t_ < 0.0f) return;
    t_ += Time::UnscaledDeltaTime();
    // With the defaults the peak of 1.3 comes at 0.054 s; at k = 0.65 the scale is back to 1 + 0.3
    // * 0.25 = 1.075.
    const float k = std::clamp(t_ / duracion, 0.0f, 1.0f);
    // Up fast, back with an ease out.
    const float s = k < 0.3f ? 1.0f + (escala - 1.0f) * (k / 0.3f) : 1.0f + (escala - 1.0f) * (1.0f - (k - 0.3f) / 0.7f) * (1.0f - (k - 0.3f) / 0.7f);
    rt->scale = {s, s};
    if (k >= 1.0f) {
        // Writes exactly 1, free of rounding from the curve; a negative t_ means idle.
        rt->scale = {1.0f, 1.0f};
        t_ = -1.0f;
    }
}

void EstrellaHud::LateUpdate() {
    // A parameter not yet written counts as empty. 0.475 gives 0.325 / 0.65, half a star.
    const float p = animator.HasParameter(parametro) ? animator.GetFloat(parametro) : 0.15f;
    const float lleno = std::clamp((p - 0.15f) / 0.65f, 0.0f, 1.0f);
    if (relleno) relleno->fillAmount = lleno;
    if (brillo) brillo->SetEnabled(lleno >= 0.999f);
}

void ToggleVisual::LateUpdate() {
    // Rewritten each late update, so a colour set on the target elsewhere does not last.
    if (objetivo) objetivo->color = animator.GetBool(parametro) ? colorActivo : colorInactivo;
}

// --- TextCongrats -----------------------------------------------------------------------------------------

void TextCongrats::SetText(std::string_view t) {
    if (textMsg) textMsg->SetText(t);
}

void TextCongrats::Start() {
    t_ = 0.0f;
    // The rise is measured from here; moving the object later has no lasting effect.
    if (auto* rt = gameObject()->GetComponent<RectTransform>()) inicio_ = rt->anchoredPosition;
    if (textMsg) textMsg->SetAlpha(1.0f);
}

void TextCongrats::Update() {
    // After half a second the message is 15 units up at half opacity.
    t_ += Time::DeltaTime();
    const float k = std::min(1.0f, t_);
    if (auto* rt = gameObject()->GetComponent<RectTransform>()) rt->anchoredPosition = inicio_ + glm::vec2(0.0f, 30.0f * k);
    if (textMsg) textMsg->SetAlpha(1.0f - k);
    if (k >= 1.0f) gameObject()->SetActive(false);
}

// --- UICantidadNotasPrecision -------------------------------------------------------------------------------

void UICantidadNotasPrecision::Precision(const ValorDePrecision* p) {
    // The pointer is stored, not the level itself, so it must outlive the row. Null leaves the
    // texts and colours as they were.
    precision_ = p;
    if (!p) return;
    NombrePrecision(p->nombreDePrecision);
    Sprite(nullptr);
    SetColor(p->colorDePrecision);
}

void UICantidadNotasPrecision::NombrePrecision(const std::string& s) {
    nombrePrecision_ = s;
    if (textoNombreNotas) textoNombreNotas->SetText(FormatearTexto(formatoTextoNombreNotas, LanguageManager::Trad(s)));
}

void UICantidadNotasPrecision::CantNotas(int32_t n) {
    cantNotas_ = n;
    if (textoCantNotas) textoCantNotas->SetText(FormatearTexto(formatoTextoCantNotas, std::to_string(n)));
}

void UICantidadNotasPrecision::SetColor(Color c) {
    if (textoNombreNotas) textoNombreNotas->color = c;
    if (textoCantNotas) textoCantNotas->color = c;
}

Color UICantidadNotasPrecision::GetColor() const { return textoNombreNotas ? textoNombreNotas->color : Colors::White; }

void UICantidadNotasPrecision::Sprite(std::shared_ptr<Texture> s) {
    if (!spriteNota) return;
    // Null hides the image but keeps its old texture, which the getter still returns.
    spriteNota->SetEnabled(s != nullptr);
    if (s) spriteNota->sprite = std::move(s);
}

std::shared_ptr<Texture> UICantidadNotasPrecision::Sprite() const { return spriteNota ? spriteNota->sprite : nullptr; }

// --- BarraErrorDeTiempo -------------------------------------------------------------------------------------

bool BarraErrorDeTiempo::Habilitada() { return Settings::GetInt(kSettingKey, 1) != 0; }
void BarraErrorDeTiempo::Habilitar(bool on) {
    Settings::SetInt(kSettingKey, on ? 1 : 0);
    Settings::Save();
}

void BarraErrorDeTiempo::Start() {
    // The setting is read here, so Habilitar does not change a bar that has already started.
    if (!Habilitada()) {
        gameObject()->SetActive(false);
        return;
    }
    MngGameplay* g = gameplay ? gameplay : MngGameplay::Singleton();
    if (!g) return;
    gameplay = g;
    escucha_ = g->AlTocarNota.Subscribe([this](Nota* n) {
        // The hit's distance from the note's time on the level clock (negative: early).
        if (n && gameplay) Registrar(gameplay->Tiempo() - n->segundo);
    });
}

// The listener captures this component, so it must be gone before the component is.
void BarraErrorDeTiempo::OnDestroy() { escucha_.Reset(); }

void BarraErrorDeTiempo::Registrar(double error) {
    errores_[static_cast<std::size_t>(siguiente_)] = error;
    edades_[static_cast<std::size_t>(siguiente_)] = 0.0f;
    // Once 16 errors are in, the next slot is the oldest one and gets overwritten.
    siguiente_ = (siguiente_ + 1) % kMarcas;
    cuenta_ = std::min(cuenta_ + 1, kMarcas);
    // A running mean that follows the last dozen hits.
    media_ = cuenta_ == 1 ? error : media_ + (error - media_) * 0.15;
}

int BarraErrorDeTiempo::MarcasVisibles() const {
    int n = 0;
    for (int i = 0; i < cuenta_; ++i) n += edades_[static_cast<std::size_t>(i)] < vidaMarca;
    return n;
}

void BarraErrorDeTiempo::Update() {
    const float dt = Time::UnscaledDeltaTime();
    const float mitad = anchoBarra * 0.5f;
    // An error of 0.075 s in a 0.15 s window on a 320-unit bar lands 80 units from the centre;
    // larger ones than the window stop at the end.
    auto x = [&](double e) { return static_cast<float>(std::clamp(e / ventana, -1.0, 1.0)) * mitad; };
    for (int i = 0; i < kMarcas; ++i) {
        Image* m = marcas[static_cast<std::size_t>(i)];
        if (!m) continue;
        const auto k = static_cast<std::size_t>(i);
        if (i >= cuenta_ || edades_[k] >= vidaMarca) {
            m->SetEnabled(false);
            continue;
        }
        edades_[k] += dt;
        const double e = errores_[k];
        // Within a fifth of the window (0.03 s of 0.15) a hit has the centre colour, early or
        // late.
        const Color c = std::abs(e) < ventana * 0.2 ? colorCentro : e < 0.0 ? colorTemprano : colorTarde;
        m->color = Color(c.r, c.g, c.b, std::clamp(1.0f - edades_[k] / vidaMarca, 0.0f, 1.0f));
        m->SetEnabled(true);
        if (auto* rt = m->rect()) rt->anchoredPosition.x = x(e);
    }
    if (indicadorMedia) {
        indicadorMedia->SetEnabled(cuenta_ > 0);
        if (auto* rt = indicadorMedia->rect()) rt->anchoredPosition.x = x(media_);
    }
}

}  // namespace rieles
