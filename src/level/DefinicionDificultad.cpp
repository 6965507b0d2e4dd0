/*
 * Resolves a difficulty's values against a scoring definition and loads difficulty lists from JSON
 * text or from a file. The three getters return the stored number unless it equals the -1 marker;
 * then BaseOr picks the definition whose base value is used. The file loader reads the text,
 * passes it to the JSON loader and puts the path in front of an error that comes back.
 */
#include "level/DefinicionDificultad.h"

#include "engine/core/Files.h"
#include "engine/core/JsonFields.h"
#include "level/DefinicionDePuntajesCombosEtc.h"

namespace rieles {

namespace {

// The base values when no scoring definition is installed: the definition's own defaults.
const DefinicionDePuntajesCombosEtc& BaseOr(const DefinicionDePuntajesCombosEtc* base,
                                            std::shared_ptr<const DefinicionDePuntajesCombosEtc>& hold) {
    if (base) return *base;
    // The caller owns `hold`, so the installed definition stays alive while the returned reference
    // is in use; a local pointer here could release it on return.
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
    // Exactly -1 is the marker. Another negative value, such as -0.5, is returned as it stands.
    return tiempoVistoFuturo == -1.0f ? BaseOr(base, hold).tiempoFuturoMostradoBase
                                      : static_cast<double>(tiempoVistoFuturo);
}

std::shared_ptr<const DefinicionDificultad> DefinicionDificultad::DificultadVacia() {
    // Built on the first call and then shared by later callers, which is why the object is const.
    static const auto vacia = std::make_shared<const DefinicionDificultad>();
    return vacia;
}

std::vector<std::shared_ptr<const DefinicionDificultad>> DefinicionDificultad::CargarListaFromJSON(
    std::string_view text, std::string* error) {
    std::vector<std::shared_ptr<const DefinicionDificultad>> out;
    try {
        const Json root = ParseJson(text);
        // The list may stand alone or under "dificultades".
        JsonField list(root);
        if (root.is_object()) {
            if (!root.contains("dificultades")) list.Fail("the difficulty list has no \"dificultades\"");
            list = list.At("dificultades");
        }
        for (const JsonField& e : list.Items()) {
            e.Object();
            auto d = std::make_shared<DefinicionDificultad>();
            e.Read("id", d->id);
            e.Read("cantidadDeRieles", d->cantidadDeRieles);
            e.Read("vidaMaxima", d->vidaMaxima);
            e.Read("tiempoVistoFuturo", d->tiempoVistoFuturo);
            e.Read("dificultadEstrellas", d->dificultadEstrellas);
            out.push_back(std::move(d));
        }
    } catch (const JsonError& e) {
        if (error) *error = e.what();
        // One bad entry also drops the entries collected before it, so the caller gets the whole
        // list or nothing.
        return {};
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
    // An empty list is no sign of failure, since an empty JSON array gives one too; the error text
    // decides.
    if (!parseError.empty() && error) *error = path + ": " + parseError;
    return list;
}

}  // namespace rieles
