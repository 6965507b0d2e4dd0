/*
 * Turns the gameplay manager's note events into life, combo and score, and passes each change on
 * through its own events. A handler adjusts life first, then the combo, and a scored note is
 * valued last, so it already gets the bonus step it has just brought. The score is rebuilt from a
 * fixed part plus one charge per long note still held, rather than corrected in place. Start needs
 * the level's notes and difficulty ready, since it derives the maximum score and full life from
 * them.
 */
#include "gameplay/MngVidaYPuntos.h"

#include "gameplay/MngGameplay.h"

#include <algorithm>

namespace rieles {

MngVidaYPuntos::~MngVidaYPuntos() { OnDestroy(); }

MngGameplay* MngVidaYPuntos::Gameplay() const { return gameplay ? gameplay : MngGameplay::Singleton(); }

const DefinicionDePuntajesCombosEtc& MngVidaYPuntos::PuntajesCombosEtc() const {
    if (MngGameplay* g = Gameplay()) return g->Definicion();
    // Static because the function returns a reference, which must outlive the call.
    static const DefinicionDePuntajesCombosEtc defaults;
    return defaults;
}

float MngVidaYPuntos::VidaMaxima() const {
    const MngGameplay* g = Gameplay();
    if (!g || !g->dificultad) return 999999.0f;
    return g->dificultad->VidaMaxima(&PuntajesCombosEtc());
}

float MngVidaYPuntos::DificultadEstrellas() const {
    const MngGameplay* g = Gameplay();
    return g && g->dificultad ? g->dificultad->dificultadEstrellas : 0.0f;
}

void MngVidaYPuntos::Suscribir() {
    MngGameplay* g = Gameplay();
    // Awake and Start both come here; the early return keeps a second call from doubling the
    // handlers, which would count each note twice.
    if (!g || suscritoA_ == g) return;
    Desuscribir();
    suscritoA_ = g;
    suscripciones_.push_back(g->AlTocarNota.Subscribe([this](Nota* n) { OnTocarNota(n); }));
    suscripciones_.push_back(g->AlFallarNota.Subscribe([this](int32_t r) { OnFallarNota(r); }));
    suscripciones_.push_back(g->AlPerderNota.Subscribe([this](Nota* n) { OnPerderNota(n); }));
    suscripciones_.push_back(g->AlCargarNotaLarga.Subscribe([this](Nota* n, double v) { OnCargarNotaLarga(n, v); }));
}

void MngVidaYPuntos::Desuscribir() {
    suscripciones_.clear();
    suscritoA_ = nullptr;
}

void MngVidaYPuntos::Awake() {
    Suscribir();
    bonus = PuntajesCombosEtc().BonusSegunCombo(0);
}

void MngVidaYPuntos::OnDestroy() { Desuscribir(); }

float MngVidaYPuntos::CalcularPuntajeMaximo(const DefinicionDePuntajesCombosEtc& def,
                                            const std::vector<NotaPtr>& notas) {
    const ValorDePrecision* top = def.PrecisionDeNota(1.0f, true);
    const float porcentaje = top ? top->porcentajePuntaje : 0.0f;
    const float cola = def.puntos->Item(TipoDeNota::ColaDeLarga);
    std::vector<const Nota*> orden;
    orden.reserve(notas.size());
    for (const auto& n : notas) orden.push_back(n.get());
    // The sort is by end time because a long note joins the combo when it ends: a hold from 1 to 4
    // s comes after a tap at 2 s, so the tap takes combo 1 and the hold combo 2.
    std::stable_sort(orden.begin(), orden.end(), [](const Nota* a, const Nota* b) { return a->SegundoFinal() < b->SegundoFinal(); });
    float max = 0.0f;
    for (size_t k = 0; k < orden.size(); ++k) {
        const Nota& n = *orden[k];
        const auto b = static_cast<float>(DefinicionDePuntajesCombosEtc::Mult(def.BonusSegunCombo(static_cast<int32_t>(k) + 1)));
        max += def.puntos->Item(n.Tipo()) * porcentaje * b;
        max += cola * static_cast<float>(n.duracion) * porcentaje * b;
    }
    return max;
}

void MngVidaYPuntos::Start() {
    Suscribir();
    MngGameplay* g = Gameplay();
    if (!g) return;
    puntajeMaximo = CalcularPuntajeMaximo(PuntajesCombosEtc(), g->Notas());
    vida = VidaMaxima();
}

// The charges and the fixed part are emptied before the score is written; left over, they would
// come back into the total at the next scored note.
void MngVidaYPuntos::Reiniciar() {
    Start();
    cargas_.clear();
    fijos_ = 0.0f;
    Puntos(0.0f);
    Combo(0);
    maxCombo = 0;
    cuentaMiss = 0;
    perdioPorObjetivos = false;
}

float MngVidaYPuntos::Estrellas() const {
    return PuntajesCombosEtc().SumaDeEstrellas(puntos, puntajeMaximo, DificultadEstrellas());
}

// Life is capped at the maximum but not at zero: from 5, a hit of 8 calls Perder while vida is
// still 5, then stores -3.
void MngVidaYPuntos::Vida(float v) {
    // Reaching 0 from above loses once; further damage below 0 does not lose again.
    if (v <= 0.0f && vida > 0.0f) {
        if (MngGameplay* g = Gameplay()) g->Perder(false);
    }
    const float max = VidaMaxima();
    v = std::min(v, max);
    vida = v;
    AlVariarVida.Invoke(v);
    AlVariarVidaNormalizada.Invoke(max != 0.0f ? vida / max : 0.0f);
}

void MngVidaYPuntos::Puntos(float v) {
    puntos = v;
    // Remembering the written value lets Fijar notice when the puntos field was changed directly.
    escritos_ = v;
    AlVariarPuntaje.Invoke(v);
    const auto& def = PuntajesCombosEtc();
    const float d = DificultadEstrellas();
    for (int k = 0; k < def.CantidadDeEstrellas(); ++k)
        AlVariarEstrellas.Invoke(k, def.PorcentajeDeEstrella(k, puntos, puntajeMaximo, d));
}

void MngVidaYPuntos::Combo(int32_t v) {
    combo = v;
    const ComboBonus* s = PuntajesCombosEtc().BonusSegunCombo(v);
    // Steps are compared by pointer, so sound and bonus event come only when the step changes;
    // losing a combo that had not left the first step is silent.
    if (s != bonus) {
        const ComboBonus* anterior = bonus;
        bonus = s;
        if (audio) {
            const int32_t m = DefinicionDePuntajesCombosEtc::Mult(s);
            if (v <= 0)
                audio->PlaySound(AudioId::PerdioBonus);
            else if (m == 2)
                audio->PlaySound(AudioId::ObtuvoBonus2);
            else if (m == 3)
                audio->PlaySound(AudioId::ObtuvoBonus3);
            else if (m == 4)
                audio->PlaySound(AudioId::ObtuvoBonus4);
        }
        AlVariarBonus.Invoke(anterior, s);
    }
    if (v > maxCombo) {
        maxCombo = v;
        AlVariarMaxCombo.Invoke(v);
    }
    AlVariarCombo.Invoke(v);
}

void MngVidaYPuntos::OnTocarNota(Nota* nota) {
    if (!nota) {
        OnFallarNota(-1);
        return;
    }
    // The press on a long note scores nothing yet; it scores when completed or released past half.
    if (nota->duracion > 0.0 && nota->duracionTocado == 0.0) return;
    const auto& def = PuntajesCombosEtc();
    const TipoDeNota tipo = nota->Tipo();
    const bool cargada = cargas_.contains(nota);
    // The charge leaves the map before its held time is fixed below, or that time would count
    // twice in the total.
    cargas_.erase(nota);
    Vida(vida + def.curacion->Item(tipo));
    if (def.comboDa->Item(tipo) > 0.0f) Combo(combo + 1);
    nota->comboBonus = bonus;
    const ValorDePrecision* nivel = def.PrecisionDeNota(nota->precisionToque, true);
    const float porcentaje = nivel ? nivel->porcentajePuntaje : 0.0f;
    const auto mult = static_cast<float>(DefinicionDePuntajesCombosEtc::Mult(bonus));
    Fijar(def.puntos->Item(tipo) * porcentaje * mult);
    // A held long note's length joins the fixed part after its head, at the step it was scored with.
    if (cargada) Fijar(def.puntos->Item(TipoDeNota::ColaDeLarga) * static_cast<float>(nota->duracionTocado) * mult);
    Puntos(PuntosConCargas());
}

float MngVidaYPuntos::PuntosConCargas() const {
    float p = fijos_;
    for (const auto& [n, c] : cargas_) p += c.valor;
    return p;
}

// Adds to the fixed part without publishing a score. If puntos was written directly, the fixed
// part is first refitted around the charges: with charges of 20 and puntos set to 200, it becomes
// 180, so the total is 200 again before valor is added.
void MngVidaYPuntos::Fijar(float valor) {
    if (puntos != escritos_) fijos_ = puntos - (PuntosConCargas() - fijos_);  // written from outside
    fijos_ += valor;
}

void MngVidaYPuntos::OnFallarNota(int32_t) {
    const auto& def = PuntajesCombosEtc();
    Vida(vida - def.dano->Item(TipoDeNota::SinNota));
    if (def.comboQuita->Item(TipoDeNota::SinNota) > 0.0f) Combo(0);
}

void MngVidaYPuntos::OnPerderNota(Nota* nota) {
    MngGameplay* g = Gameplay();
    // Notes passing by in the editor cost no life, combo or miss.
    if (g && g->Editando()) return;
    if (!nota) return;
    if (audio) audio->PlaySound(AudioId::PerdioNota);
    // What it earned while held stays.
    if (auto it = cargas_.find(nota); it != cargas_.end()) {
        // The charge moves into the fixed part, so the total stays put: 100 fixed plus 20 held
        // becomes 120 fixed.
        const float valor = it->second.valor;
        cargas_.erase(it);
        Fijar(valor);
    }
    ++cuentaMiss;
    const auto& def = PuntajesCombosEtc();
    Vida(vida - def.dano->Item(nota->Tipo()));
    if (def.comboQuita->Item(nota->Tipo()) > 0.0f) Combo(0);
}

// Healing covers just the time added since the last charge (from 0.5 to 0.75 s, a quarter of the
// tail's value), whereas the points are recomputed for the whole held time.
void MngVidaYPuntos::OnCargarNotaLarga(Nota* nota, double valorAnterior) {
    if (!nota) return;
    const auto& def = PuntajesCombosEtc();
    Vida(vida + def.curacion->Item(TipoDeNota::ColaDeLarga) * static_cast<float>(nota->duracionTocado - valorAnterior));
    const float cola = def.puntos->Item(TipoDeNota::ColaDeLarga);
    // The held time so far was valued at the step of the previous charge; it is now valued at the step that
    // completing the note would bring. The note's own comboBonus stays for the step it is scored with.
    if (puntos != escritos_) Fijar(0.0f);
    // A direct write to puntos has to be absorbed before this point, because Puntos overwrites the
    // field with the sum of the parts. With a combo of 9, the charge is valued at the step for 10.
    Carga& c = cargas_[nota];
    c.paso = def.BonusSegunCombo(combo + 1);
    c.valor = 0.0f;
    Puntos(PuntosConCargas());
    c.valor = cola * static_cast<float>(nota->duracionTocado) * static_cast<float>(DefinicionDePuntajesCombosEtc::Mult(c.paso));
    Puntos(PuntosConCargas());
}

}  // namespace rieles
