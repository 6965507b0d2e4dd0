#include "gameplay/BotAutoplay.h"

#include "gameplay/MngGameplay.h"
#include "gameplay/MngInputBasico.h"
#include "gameplay/VentanaDeGolpe.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace rieles {

void BotAutoplay::Preparar(MngGameplay& g) {
    // A press hits at most one tap note, and a tap note is only hit by a press: the last one hit when the
    // press listener runs (after the game's) is this press's.
    alTocar_ = g.AlTocarNota.Subscribe([this](Nota* n) {
        if (n && n->duracion <= 0.0) ultimaTap_ = n;
    });
    alPresionar_ = MngInputBasico::alDown.Subscribe([this](const Touch& t) {
        if (auto it = planDeDedo_.find(t.fingerId); it != planDeDedo_.end()) planes_[it->second].golpeada = ultimaTap_;
        ultimaTap_ = nullptr;
    });
    alVolver_ = g.AlTerminarVuelta.Subscribe([this, &g] { VolverA(g.Tiempo()); });
    planDeDedo_.clear();
    sueltos_.clear();
    planes_.clear();
    abajo_.clear();
    porVerificar_.clear();
    siguiente_ = 0;
    std::normal_distribution<double> error(0.0, opciones_.perfecto ? 0.0 : opciones_.sigma);
    // Errors are of real time: at another rate they are that much longer or shorter on the clock.
    auto ruido = [&] { return opciones_.perfecto || opciones_.sigma <= 0.0 ? 0.0 : error(rng_) * g.ritmo; };
    // The bot hears the song as a player with the audio offset in force does: that much after the clock.
    const double oido = g.desfaseAudio * g.ritmo;
    for (const auto& n : g.Notas()) {
        Plan p{n.get(), n->posicion, n->segundo + oido + ruido(), 0.0};
        p.soltar = n->duracion > 0.0 ? n->SegundoFinal() + oido + 0.05 + ruido() : p.presion + 0.05;
        planes_.push_back(p);
    }
    std::stable_sort(planes_.begin(), planes_.end(), [](const Plan& a, const Plan& b) { return a.presion < b.presion; });
    // A finger must be off its rail before the next press on that rail.
    std::map<int, size_t> ultimoEnRiel;
    for (size_t i = 0; i < planes_.size(); ++i) {
        Plan& p = planes_[i];
        if (auto it = ultimoEnRiel.find(p.riel); it != ultimoEnRiel.end()) {
            Plan& prev = planes_[it->second];
            if (prev.soltar >= p.presion) prev.soltar = prev.presion + (p.presion - prev.presion) * 0.5;
        }
        p.soltar = std::max(p.soltar, p.presion + 1e-4);
        ultimoEnRiel[p.riel] = i;
    }
}

void BotAutoplay::VolverA(double t) {
    for (size_t i : abajo_) sueltos_.push_back(planes_[i]);
    abajo_.clear();
    porVerificar_.clear();
    siguiente_ = static_cast<size_t>(
        std::lower_bound(planes_.begin(), planes_.end(), t, [](const Plan& p, double v) { return p.presion < v; }) -
        planes_.begin());
    for (size_t i = siguiente_; i < planes_.size(); ++i) {
        planes_[i].estado = 0;
        planes_[i].golpeada = nullptr;
    }
}

std::vector<Touch> BotAutoplay::Cuadro(MngGameplay& g, double tDesde, double tHasta, double rDesde, double rHasta) {
    struct Ev {
        double clock;
        Touch t;
    };
    std::vector<Ev> evs;
    const bool avanza = tHasta > tDesde;
    auto real = [&](double clock) {
        if (!avanza) return rHasta;
        const double f = std::clamp((clock - tDesde) / (tHasta - tDesde), 0.0, 1.0);
        return rDesde + (rHasta - rDesde) * f;
    };
    auto toque = [&](const Plan& p, TouchPhase fase, double r) {
        Touch t;
        t.fingerId = p.dedo;
        t.position = g.BotonEnPantalla(p.riel);
        t.phase = fase;
        t.time = r;
        t.deltaTime = static_cast<float>(rHasta - rDesde);
        return t;
    };
    // The fingers that were down when the clock went back let go first.
    for (const Plan& p : sueltos_) evs.push_back({-std::numeric_limits<double>::infinity(), toque(p, TouchPhase::Ended, rDesde)});
    sueltos_.clear();
    if (avanza) {
        // Presses whose time the clock passed this frame; ones left behind (before the start, during a
        // rewind) are dropped.
        while (siguiente_ < planes_.size() && planes_[siguiente_].presion <= tHasta) {
            Plan& p = planes_[siguiente_];
            // A note due at the clock's very start is pressed the moment the clock starts.
            if (p.presion > tDesde || (tDesde <= 0.0 && p.presion >= 0.0)) {
                p.estado = 1;
                p.dedo = proximoDedo_++;
                p.recienBajado = true;
                planDeDedo_[p.dedo] = siguiente_;
                evs.push_back({p.presion, toque(p, TouchPhase::Began, real(p.presion))});
                abajo_.push_back(siguiente_);
                porVerificar_.push_back(siguiente_);
                ++pulsaciones_;
            } else {
                p.estado = 2;
            }
            ++siguiente_;
        }
    }
    for (auto it = abajo_.begin(); it != abajo_.end();) {
        Plan& p = planes_[*it];
        if (avanza && p.soltar <= tHasta) {
            evs.push_back({p.soltar, toque(p, TouchPhase::Ended, real(p.soltar))});
            p.estado = 2;
            it = abajo_.erase(it);
            continue;
        }
        if (!p.recienBajado) evs.push_back({tHasta, toque(p, TouchPhase::Stationary, rHasta)});
        p.recienBajado = false;
        ++it;
    }
    std::stable_sort(evs.begin(), evs.end(), [](const Ev& a, const Ev& b) { return a.clock < b.clock; });
    std::vector<Touch> out;
    out.reserve(evs.size());
    for (auto& e : evs) out.push_back(e.t);
    return out;
}

void BotAutoplay::Verificar(MngGameplay& g) {
    for (size_t i : porVerificar_) {
        const Plan& p = planes_[i];
        // The press is measured against the note it hit (noise can make it hit a neighbour on its rail).
        if (!p.golpeada) continue;
        const Nota& n = *p.golpeada;
        const double juzgada = p.presion - g.desfaseAudio * g.ritmo;
        const Ventanas v = g.VentanasDeGolpe();
        if (!NotaEnVentanaTemporal(n.segundo, juzgada, v)) continue;
        const double error = juzgada - n.segundo;
        const double ventana = error > 0.0 ? v.retraso : v.anticipo;
        const double exacta = 1.0 - std::abs(error) / ventana;
        const double diferenciaMs = std::abs(static_cast<double>(n.precisionToque) - exacta) * ventana * 1000.0;
        maxDiferenciaMs_ = std::max(maxDiferenciaMs_, diferenciaMs);
        ++verificados_;
    }
    porVerificar_.clear();
}

}  // namespace rieles
