#pragma once
// The scoring rules of the game: base rail count, life and look-ahead, the per-note-kind tables of damage,
// healing, points and combo effects, the precision levels, the combo bonus steps and the star thresholds.
//
// One definition serves the whole game (the global state holds it and installs it with EstablecerActual, so
// that records of this layer such as notes and difficulties can reach it). It is read from the JSON asset
// "scoring.json", whose keys are the field names below.

#include "level/Nota.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rieles {

// Number of note kinds (SinNota, Simple, Larga, ColaDeLarga); every per-kind table has one entry per kind.
inline constexpr int kCantidadTiposDeNota = 4;

// A per-note-kind table: a value per kind, or, when linked to another table, a factor per kind applied to
// the linked table's value.
class ValoresSegunTipoDeNota {
public:
    ValoresSegunTipoDeNota();
    explicit ValoresSegunTipoDeNota(std::shared_ptr<const ValoresSegunTipoDeNota> relativoAEsto);

    // The value for kind k: factor[k] × linked[k] when relative, else value[k]. Out-of-range kinds read 0.
    float Item(TipoDeNota k) const { return Item(static_cast<int>(k)); }
    float Item(int k) const;
    float operator[](TipoDeNota k) const { return Item(k); }
    // Writes the factor when relative, else the value.
    void Item(TipoDeNota k, float v) { Item(static_cast<int>(k), v); }
    void Item(int k, float v);

    const std::shared_ptr<const ValoresSegunTipoDeNota>& RelativoAQue() const { return relativoAQue_; }
    // Linking a table to itself keeps the old link; relative exactly when a link is present.
    void RelativoAQue(std::shared_ptr<const ValoresSegunTipoDeNota> link);
    bool EsRelativo() const { return esRelativo_; }
    void EsRelativo(bool v) { esRelativo_ = v && relativoAQue_ != nullptr; }

    // The stored form: values and factors per kind.
    std::array<float, kCantidadTiposDeNota> valores{};
    std::array<float, kCantidadTiposDeNota> valoresRelativos{};

private:
    bool esRelativo_ = false;
    std::shared_ptr<const ValoresSegunTipoDeNota> relativoAQue_;
};

// A precision level: the lowest precision that falls into it and what a hit of that level is worth.
struct ValorDePrecision {
    std::string nombreDePrecision = "Bien";
    float precisionMinimaNecesaria = 1.0f;
    glm::vec4 colorDePrecision{1.0f, 1.0f, 1.0f, 1.0f};
    bool aumentaCombo = false;
    float porcentajePuntaje = 1.0f;
    float impactoEnCalculoDePrecision = 1.0f;

    bool EsPifia() const { return precisionMinimaNecesaria < 0.0f; }
};

// The look of the notes while a bonus step is active: a material name and its tint.
struct MaterialDeNotas {
    std::string nombre;
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
};

struct ComboBonus {
    int32_t comboMinimo = 0;
    int32_t multiplicador = 1;
    MaterialDeNotas materialDeNotas;
};

class DefinicionDePuntajesCombosEtc {
public:
    using ValorDePrecision = rieles::ValorDePrecision;
    using MaterialDeNotas = rieles::MaterialDeNotas;
    using ComboBonus = rieles::ComboBonus;

    DefinicionDePuntajesCombosEtc();
    DefinicionDePuntajesCombosEtc(const DefinicionDePuntajesCombosEtc&) = delete;
    DefinicionDePuntajesCombosEtc& operator=(const DefinicionDePuntajesCombosEtc&) = delete;

    double tiempoFuturoMostradoBase = 4.2;
    int32_t cantidadDeRielesBase = 4;
    int32_t cantRielesMinimo = 2;
    int32_t cantRielesMaximo = 6;
    float vidaMaximaBase = 1000.0f;
    std::shared_ptr<ValoresSegunTipoDeNota> dano;
    std::shared_ptr<ValoresSegunTipoDeNota> curacion;  // linked to dano
    std::shared_ptr<ValoresSegunTipoDeNota> puntos;
    std::shared_ptr<ValoresSegunTipoDeNota> comboDa;
    std::shared_ptr<ValoresSegunTipoDeNota> comboQuita;
    std::vector<ValorDePrecision> valorDePrecisions;  // best to worst
    std::vector<ComboBonus> comboBonus;               // ascending comboMinimo
    std::vector<glm::vec2> estrellasDificultad;       // per star: (easiest, hardest) fraction of the maximum

    // The first level, in table order, whose minimum is <= precision (below -1 becomes -1 with devuelveMiss);
    // null when none qualifies.
    const ValorDePrecision* PrecisionDeNota(float precision, bool devuelveMiss) const;
    const ValorDePrecision* PrecisionDeNota(const Nota& nota, bool devuelveMiss) const {
        return PrecisionDeNota(nota.precisionToque, devuelveMiss);
    }
    // The last step whose comboMinimo <= combo; null when none.
    const ComboBonus* BonusSegunCombo(int32_t comboInput) const;
    // Multiplier of a step (0 for none).
    static int32_t Mult(const ComboBonus* b) { return b ? b->multiplicador : 0; }
    // Star k's threshold at star difficulty d (clamped to 0..1); 0 for an index outside the table.
    float ValorEstrellaSegundDificultad(int indice, float dificultadEstrella) const;
    // Fraction 0..1 of star k reached by the score.
    float PorcentajeDeEstrella(int indiceEstrella, float puntaje, float puntajeMaximo, float dificultadEstrella) const;
    // Sum of the star fractions for k = 0, 1, ..., stopping after the first one below 1.
    float SumaDeEstrellas(float puntaje, float puntajeMaximo, float dificultadEstrella) const;
    int CantidadDeEstrellas() const { return static_cast<int>(estrellasDificultad.size()); }

    // Reads the JSON form. Missing keys keep the defaults; a wrong type or a malformed text is an error:
    // null is returned and *error (when given) says what is wrong.
    static std::shared_ptr<DefinicionDePuntajesCombosEtc> CrearFromJSON(std::string_view text, std::string* error);
    static std::shared_ptr<DefinicionDePuntajesCombosEtc> CargarDeArchivo(const std::string& path, std::string* error);
    std::string ToJSON() const;

    // The definition the game runs with (set by the global state); null until one is installed.
    static std::shared_ptr<const DefinicionDePuntajesCombosEtc> Actual();
    static void EstablecerActual(std::shared_ptr<const DefinicionDePuntajesCombosEtc> def);
};

}  // namespace rieles
