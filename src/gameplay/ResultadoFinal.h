#pragma once
// The numbers of a finished run, as plain functions of the notes and the scoring definition: the notes per
// precision level, the precision, the final score recomputed from the notes, the star count, the gold a
// campaign win pays (halved on a replay, halves to the even neighbour), and the run's timing — the mean and
// spread of the hit errors, early and late counts and a histogram.

#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/Nota.h"

#include <memory>
#include <vector>

namespace rieles {

struct ResultadoDeCorrida {
    std::vector<int> notasPorPrecision;  // one count per precision level, in the definition's order
    float precision = 0.0f;              // 0..1
    double puntajeFinal = 0.0;
};

// Every note gets its precision level (the miss level when never hit). With no notes, precision and score
// are 0.
ResultadoDeCorrida CalcularResultado(const std::vector<std::shared_ptr<Nota>>& notas,
                                     const DefinicionDePuntajesCombosEtc& def);

// Gold of a campaign win: the whole part of (score / maximum) × W + 50 + V, W = whole part of (d × 150 + 50),
// V = whole part of (d × 100), d the difficulty's star factor. A maximum of 0 counts as a score share of 0.
int OroGanado(double puntaje, double puntajeMaximo, float dificultadEstrellas);
// Half of it, to the nearest whole number, halves to the even neighbour (5 → 2, 7 → 4).
int OroDeRepeticion(int oro);

// The timing of a run's hits.
struct TiemposDeCorrida {
    static constexpr double kVentanaMs = 150.0;
    static constexpr int kCubetas = 15;  // histogram bins over -150 .. +150 ms

    int golpes = 0;
    double mediaMs = 0.0;
    double desviacionMs = 0.0;
    int tempranos = 0;  // below -kAFavorMs
    int tardios = 0;    // above +kAFavorMs
    std::vector<int> histograma = std::vector<int>(kCubetas, 0);
    static constexpr double kAFavorMs = 5.0;  // within this, a hit is neither early nor late

    // Per rail (index = rail): the hits and the mean error there. Only rails that were given grow the list.
    struct DeRiel {
        int golpes = 0;
        double mediaMs = 0.0;
    };
    std::vector<DeRiel> porRiel;

    // Adds a hit error in milliseconds (negative: early), on rail `riel` when it is 0 or more. Non-finite
    // values are ignored.
    void Agregar(double errorMs, int riel = -1);
    // Whether the mean suggests changing the audio offset (off by more than 10 ms over at least 50 hits).
    bool SugerirAjuste() const { return golpes >= 50 && (mediaMs > 10.0 || mediaMs < -10.0); }
    // The audio offset that would centre the hits, from the one in force (ms): hits late on average mean the
    // sound reaches the player later than the offset allows for.
    double OffsetSugeridoMs(double offsetActualMs) const { return offsetActualMs + mediaMs; }

private:
    double suma_ = 0.0, sumaCuadrados_ = 0.0;
};

}  // namespace rieles
