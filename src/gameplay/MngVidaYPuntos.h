#pragma once
// The keeper of life, score, combo, highest combo, the active combo bonus and the miss count. It listens to
// the gameplay manager's note events and raises its own change events for the heads-up display and effects.
//
// Held time of a long note earns points with the combo bonus step in force while it is held, counting the
// held note itself (the step that completing it would bring): every charge re-values the whole held time at
// that step. Notes completed in list order therefore score exactly what the maximum score counts.

#include "engine/core/Event.h"
#include "gameplay/Puertos.h"
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/Nota.h"

#include <cstdint>
#include <map>
#include <vector>

namespace rieles {

class MngGameplay;

class MngVidaYPuntos {
public:
    MngGameplay* gameplay = nullptr;  // the scene's manager (MngGameplay::Singleton when null)
    IAudioGameplay* audio = nullptr;

    float vida = 0.0f;
    float puntos = 0.0f;
    int32_t combo = 0;
    int32_t maxCombo = 0;
    const ComboBonus* bonus = nullptr;
    int32_t cuentaMiss = 0;
    bool perdioPorObjetivos = false;
    float puntajeMaximo = 0.0f;

    Event<int32_t> AlVariarCombo;
    Event<int32_t> AlVariarMaxCombo;
    Event<const ComboBonus*, const ComboBonus*> AlVariarBonus;
    Event<int32_t, float> AlVariarEstrellas;
    Event<float> AlVariarPuntaje;
    Event<float> AlVariarVida;
    Event<float> AlVariarVidaNormalizada;

    MngVidaYPuntos() = default;
    ~MngVidaYPuntos();
    MngVidaYPuntos(const MngVidaYPuntos&) = delete;
    MngVidaYPuntos& operator=(const MngVidaYPuntos&) = delete;

    void Awake();  // subscribes the note handlers
    void Start();  // after the level is prepared: maximum score and full life
    // A run that starts over in the same scene (a test-play, a practice loop's pass): full life, and score,
    // combo, longest combo, misses and the held notes' charges at zero.
    void Reiniciar();
    void OnDestroy();

    MngGameplay* Gameplay() const;
    const DefinicionDePuntajesCombosEtc& PuntajesCombosEtc() const;
    float VidaMaxima() const;
    float DificultadEstrellas() const;

    float Vida() const { return vida; }
    void Vida(float v);
    float Puntos() const { return puntos; }
    void Puntos(float v);
    int32_t Combo() const { return combo; }
    void Combo(int32_t v);
    int32_t MaxCombo() const { return maxCombo; }
    const ComboBonus* Bonus() const { return bonus; }

    // The star count of the current score (two full stars and 40 % of the third give 2.4).
    float Estrellas() const;

    // Note handlers.
    void OnTocarNota(Nota* nota);
    void OnFallarNota(int32_t riel);
    void OnPerderNota(Nota* nota);
    void OnCargarNotaLarga(Nota* nota, double valorAnterior);

    // The score a perfect run of these notes reaches under the definition: the notes in the order a perfect
    // run scores them (a tap at its time, a long note when its end is reached; the earlier index first at
    // equal moments), each with the bonus step of its place in the combo, its head and then its held length.
    static float CalcularPuntajeMaximo(const DefinicionDePuntajesCombosEtc& def, const std::vector<NotaPtr>& notas);

private:
    void Suscribir();
    void Desuscribir();
    MngGameplay* suscritoA_ = nullptr;
    // The score is what scored notes fixed (each note's head, then its held length, added in the order they
    // were scored, as the maximum adds them) plus the held length of the long notes still held, so a perfect
    // run lands exactly on the maximum.
    struct Carga {
        const ComboBonus* paso = nullptr;  // the bonus step its held time is valued at
        float valor = 0.0f;
    };
    float PuntosConCargas() const;
    void Fijar(float valor);
    float fijos_ = 0.0f;
    float escritos_ = 0.0f;  // the score as last written here (another writer makes the fixed part follow)
    std::map<const Nota*, Carga> cargas_;
    std::vector<Subscription> suscripciones_;
};

}  // namespace rieles
