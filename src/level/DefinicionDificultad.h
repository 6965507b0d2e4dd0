#pragma once
// A difficulty: rail count, maximum life and look-ahead of a campaign level, and how hard its stars are.
// A value of -1 falls back to the scoring definition's base value. Read from "difficulties.json"
// ({"dificultades": [ {"id", "cantidadDeRieles", "vidaMaxima", "tiempoVistoFuturo", "dificultadEstrellas"} ]}).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rieles {

class DefinicionDePuntajesCombosEtc;

class DefinicionDificultad {
public:
    std::string id;  // the asset's name
    int32_t cantidadDeRieles = -1;
    float vidaMaxima = -1.0f;
    float tiempoVistoFuturo = -1.0f;
    float dificultadEstrellas = 0.0f;

    // With no base given, the installed definition (DefinicionDePuntajesCombosEtc::Actual) is the base; with
    // none installed, the definition's own defaults.
    int32_t CantidadDeRieles(const DefinicionDePuntajesCombosEtc* base = nullptr) const;
    float VidaMaxima(const DefinicionDePuntajesCombosEtc* base = nullptr) const;
    double TiempoVistoFuturo(const DefinicionDePuntajesCombosEtc* base = nullptr) const;

    // The shared difficulty with every value at its default (all fall back to the base); not editable.
    static std::shared_ptr<const DefinicionDificultad> DificultadVacia();

    // Reads the list form. A malformed text or a wrong type is an error: empty result and *error set.
    static std::vector<std::shared_ptr<const DefinicionDificultad>> CargarListaFromJSON(std::string_view text,
                                                                                       std::string* error);
    static std::vector<std::shared_ptr<const DefinicionDificultad>> CargarListaDeArchivo(const std::string& path,
                                                                                        std::string* error);
};

}  // namespace rieles
