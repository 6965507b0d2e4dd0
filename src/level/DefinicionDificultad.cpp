#include "level/DefinicionDificultad.h"

#include "engine/core/Files.h"
#include "level/DefinicionDePuntajesCombosEtc.h"

#include <nlohmann/json.hpp>

namespace rieles {

namespace {

// The base values when no scoring definition is installed: the definition's own defaults.
const DefinicionDePuntajesCombosEtc& BaseOr(const DefinicionDePuntajesCombosEtc* base,
                                            std::shared_ptr<const DefinicionDePuntajesCombosEtc>& hold) {
    if (base) return *base;
    hold = DefinicionDePuntajesCombosEtc::Actual();
    if (hold) return *hold;
    static const DefinicionDePuntajesCombosEtc defaults;
    return defaults;
}

}  // namespace

int32_t DefinicionDificultad::CantidadDeRieles(const DefinicionDePuntajesCombosEtc* base) const {
    std::shared_ptr<const DefinicionDePuntajesCombosEtc> hold;
    return cantidadDeRieles == -1 ? BaseOr(base, hold).cantidadDeRielesBase : cantidadDeRieles;
}

float DefinicionDificultad::VidaMaxima(const DefinicionDePuntajesCombosEtc* base) const {
    std::shared_ptr<const DefinicionDePuntajesCombosEtc> hold;
    return vidaMaxima == -1.0f ? BaseOr(base, hold).vidaMaximaBase : vidaMaxima;
}

double DefinicionDificultad::TiempoVistoFuturo(const DefinicionDePuntajesCombosEtc* base) const {
    std::shared_ptr<const DefinicionDePuntajesCombosEtc> hold;
    return tiempoVistoFuturo == -1.0f ? BaseOr(base, hold).tiempoFuturoMostradoBase
                                      : static_cast<double>(tiempoVistoFuturo);
}

std::shared_ptr<const DefinicionDificultad> DefinicionDificultad::DificultadVacia() {
    static const auto vacia = std::make_shared<const DefinicionDificultad>();
    return vacia;
}

std::vector<std::shared_ptr<const DefinicionDificultad>> DefinicionDificultad::CargarListaFromJSON(
    std::string_view text, std::string* error) {
    using json = nlohmann::json;
    std::vector<std::shared_ptr<const DefinicionDificultad>> out;
    const json root = json::parse(text, nullptr, false);
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::vector<std::shared_ptr<const DefinicionDificultad>>{};
    };
    if (root.is_discarded()) return fail("the difficulty list is not valid JSON");
    // The list may stand alone or under "dificultades".
    const json* list = &root;
    if (root.is_object()) {
        auto it = root.find("dificultades");
        if (it == root.end()) return fail("the difficulty list has no \"dificultades\"");
        list = &*it;
    }
    if (!list->is_array()) return fail("\"dificultades\" must be an array");
    for (size_t i = 0; i < list->size(); ++i) {
        const json& e = (*list)[i];
        const std::string where = "difficulty " + std::to_string(i);
        if (!e.is_object()) return fail(where + " must be an object");
        auto d = std::make_shared<DefinicionDificultad>();
        if (auto it = e.find("id"); it != e.end()) {
            if (!it->is_string()) return fail(where + ": \"id\" must be a string");
            d->id = it->get<std::string>();
        }
        if (auto it = e.find("cantidadDeRieles"); it != e.end()) {
            if (!it->is_number_integer()) return fail(where + ": \"cantidadDeRieles\" must be an integer");
            d->cantidadDeRieles = it->get<int32_t>();
        }
        for (auto [key, field] : {std::pair{"vidaMaxima", &d->vidaMaxima},
                                  std::pair{"tiempoVistoFuturo", &d->tiempoVistoFuturo},
                                  std::pair{"dificultadEstrellas", &d->dificultadEstrellas}}) {
            auto it = e.find(key);
            if (it == e.end()) continue;
            if (!it->is_number()) return fail(where + ": \"" + key + "\" must be a number");
            *field = it->get<float>();
        }
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<std::shared_ptr<const DefinicionDificultad>> DefinicionDificultad::CargarListaDeArchivo(
    const std::string& path, std::string* error) {
    std::string why;
    auto text = Files::ReadFile(path, &why);
    if (!text) {
        if (error) *error = "cannot read " + path + ": " + why;
        return {};
    }
    std::string parseError;
    auto list = CargarListaFromJSON(*text, &parseError);
    if (!parseError.empty() && error) *error = path + ": " + parseError;
    return list;
}

}  // namespace rieles
