#pragma once
// A player bot: presses the rails' screen points at the notes' times through the input dispatcher, holds
// long notes to their end, and plays either perfectly or like a person (timing errors drawn from a normal
// distribution with a given sigma, seeded, for presses and for the release of long notes).
//
// Each frame the scene tells it how the clock moved (from, to) while real time moved (from, to); the bot
// returns the touch records of that frame, stamped with the real moment at which the clock passed each
// planned time, so judgement sees presses that fall between frames. After the frame it compares the
// precision the game gave each tap note with the exact timing error of the press.

#include "engine/core/Event.h"
#include "engine/input/Input.h"

#include <map>
#include <cstdint>
#include <random>
#include <vector>

namespace rieles {

class MngGameplay;
class Nota;

class BotAutoplay {
public:
    struct Opciones {
        bool perfecto = true;
        double sigma = 0.03;      // seconds, when not perfect
        uint64_t semilla = 1;
    };

    explicit BotAutoplay(Opciones opciones) : opciones_(opciones), rng_(opciones.semilla) {}

    // Plans every press of the prepared level (call once the level is loaded and prepared).
    void Preparar(MngGameplay& gameplay);
    // The touch records of one frame, in the order they happened.
    std::vector<Touch> Cuadro(MngGameplay& gameplay, double tDesde, double tHasta, double rDesde, double rHasta);
    // The clock went back to `t` (a practice loop's new pass): the fingers down let go in the next frame and
    // every press from `t` on is planned again.
    void VolverA(double t);
    // After the frame: checks the precision of the tap notes pressed in it, against the note each press hit.
    void Verificar(MngGameplay& gameplay);

    // Largest difference between the game's precision and the exact one, in milliseconds of timing.
    double MaximaDiferenciaMs() const { return maxDiferenciaMs_; }
    int TapsVerificados() const { return verificados_; }
    int Pulsaciones() const { return pulsaciones_; }

private:
    struct Plan {
        Nota* nota;
        int riel;
        double presion;
        double soltar;
        int dedo = 0;
        int estado = 0;  // 0 waiting, 1 down, 2 done
        bool recienBajado = false;
        Nota* golpeada = nullptr;  // the tap note the press actually hit, when it hit one
    };

    Opciones opciones_;
    std::mt19937_64 rng_;
    std::vector<Plan> planes_;
    size_t siguiente_ = 0;
    std::vector<size_t> abajo_;
    std::vector<Plan> sueltos_;  // fingers to lift at the next frame's start
    std::vector<size_t> porVerificar_;
    int proximoDedo_ = 100;
    // Which tap note each press hit: the game's hit event during the press, read by a press listener that
    // runs after the game's own.
    std::map<int, size_t> planDeDedo_;
    Nota* ultimaTap_ = nullptr;
    Subscription alTocar_, alPresionar_, alVolver_;
    double maxDiferenciaMs_ = 0.0;
    int verificados_ = 0;
    int pulsaciones_ = 0;
};

}  // namespace rieles
