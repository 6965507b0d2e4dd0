#include "wardrobe/Ropa.h"

#include "engine/core/Log.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace rieles {
namespace {

std::optional<Categoria> ParseCategoria(const nlohmann::json& v) {
    if (v.is_number_integer()) {
        int i = v.get<int>();
        if (i >= 0 && i <= 3) return static_cast<Categoria>(i);
        return std::nullopt;
    }
    if (!v.is_string()) return std::nullopt;
    const auto s = v.get<std::string>();
    static const std::pair<const char*, Categoria> names[] = {
        {"Top", Categoria::Top}, {"Bot", Categoria::Bot}, {"Feet", Categoria::Feet}, {"Face", Categoria::Face}};
    for (auto& [name, cat] : names)
        if (s == name) return cat;
    return std::nullopt;
}

template <typename T>
void Read(const nlohmann::json& o, const char* key, T& field) {
    auto it = o.find(key);
    if (it != o.end() && !it->is_null()) field = it->get<T>();
}

}  // namespace

bool RopaData::Adquirida() const {
    if (precioMonedas == 0 && precioGemas == 0) return true;
    if (!SaveManager::save) return false;
    const auto& owned = SaveManager::save->ropaData.ropasID;
    return std::find(owned.begin(), owned.end(), ID()) != owned.end();
}

void RopaData::Adquirida(bool value) const {
    if (!SaveManager::save) return;
    auto& owned = SaveManager::save->ropaData.ropasID;
    if (value) {
        owned.push_back(ID());
    } else if (auto it = std::find(owned.begin(), owned.end(), ID()); it != owned.end()) {
        owned.erase(it);
    }
    SaveManager::SaveGameData(true);
}

const RopaList::Lista& RopaList::operator[](Categoria cat) const {
    if (ropaCategorizada.empty()) GenerarCategorias();
    return *ropaCategorizada.at(cat);
}

void RopaList::GenerarCategorias() const {
    FiltrarLuegoIncluirCategoria(Categoria::Top, ropaTop);
    FiltrarLuegoIncluirCategoria(Categoria::Bot, ropaBot);
    FiltrarLuegoIncluirCategoria(Categoria::Feet, ropaFeet);
    FiltrarLuegoIncluirCategoria(Categoria::Face, ropaFace);
}

void RopaList::FiltrarLuegoIncluirCategoria(Categoria cat, const Lista& lista) const { ropaCategorizada[cat] = &lista; }

std::shared_ptr<RopaData> RopaList::Item(std::string_view id, Categoria cat) const {
    if (ropaTop.empty() && ropaBot.empty() && ropaFeet.empty() && ropaFace.empty()) return nullptr;
    const Lista& lista = (*this)[cat];
    if (lista.empty()) return nullptr;
    for (const auto& r : lista) {
        if (r->ID() == id) {
            if (!r->nombreVisible.empty()) return r;
            break;
        }
    }
    return lista.front();
}

std::optional<RopaList> RopaList::FromJson(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<RopaList> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return fail("the clothes catalogue is not a JSON object");
    RopaList list;
    Read(j, "carpetaDeBusqueda", list.carpetaDeBusqueda);
    struct Field {
        const char* key;
        Lista* lista;
        Categoria cat;
    } fields[] = {{"ropaTop", &list.ropaTop, Categoria::Top},
                  {"ropaBot", &list.ropaBot, Categoria::Bot},
                  {"ropaFeet", &list.ropaFeet, Categoria::Feet},
                  {"ropaFace", &list.ropaFace, Categoria::Face}};
    try {
        for (auto& f : fields) {
            auto it = j.find(f.key);
            if (it == j.end()) continue;
            if (!it->is_array()) return fail(std::string(f.key) + " is not a list");
            for (const auto& o : *it) {
                if (!o.is_object()) return fail(std::string(f.key) + " holds an entry that is not a garment");
                auto r = std::make_shared<RopaData>();
                Read(o, "identificadorUnico", r->identificadorUnico);
                Read(o, "nombreVisible", r->nombreVisible);
                Read(o, "vistaPrevia", r->vistaPrevia);
                r->categoria = f.cat;
                if (auto c = o.find("categoria"); c != o.end()) {
                    auto cat = ParseCategoria(*c);
                    if (!cat) return fail("garment " + r->identificadorUnico + " has an unknown category");
                    r->categoria = *cat;
                }
                Read(o, "precioMonedas", r->precioMonedas);
                Read(o, "precioGemas", r->precioGemas);
                Read(o, "disponible", r->disponible);
                Read(o, "esPremio", r->esPremio);
                Read(o, "showHair", r->showHair);
                Read(o, "handsToShow", r->handsToShow);
                Read(o, "mesh", r->mesh);
                Read(o, "texture", r->texture);
                Read(o, "assetName", r->assetName);
                if (r->assetName.empty()) r->assetName = r->identificadorUnico;
                f.lista->push_back(std::move(r));
            }
        }
    } catch (const nlohmann::json::exception& e) {
        return fail(std::string("the clothes catalogue has a field of the wrong type: ") + e.what());
    }
    return list;
}

const std::map<Categoria, std::shared_ptr<RopaData>>& MngSkin::RopaActual() {
    Inicializar();
    return *ropaActual_;
}

std::shared_ptr<RopaData> MngSkin::PrendaActual(Categoria categoria) {
    const auto& map = RopaActual();
    auto it = map.find(categoria);
    return it == map.end() ? nullptr : it->second;
}

void MngSkin::CambiarRopa(const std::shared_ptr<RopaData>& data, bool guardarCambio, bool asignarComoRopaActual) {
    if (!data) return;
    if (asignarComoRopaActual) {
        Inicializar();
        (*ropaActual_)[data->categoria] = data;
    }
    if (guardarCambio && SaveManager::save) {
        SaveManager::save->ropaData.ropaEquipadaPorCategoria[static_cast<std::size_t>(data->categoria)] = data->ID();
        SaveManager::SaveGameData(true);
    }
    AlCambiarRopa.Invoke(data);
}

void MngSkin::CambiarRopa(std::string_view dataId, Categoria cat, bool guardarCambio, bool asignarComoRopaActual) {
    auto list = GlobalData::RopaListPtr();
    if (!list) return;
    CambiarRopa(list->Item(dataId, cat), guardarCambio, asignarComoRopaActual);
}

void MngSkin::Inicializar() {
    if (ropaActual_) return;
    ropaActual_.emplace();
    auto list = GlobalData::RopaListPtr();
    if (!list) return;
    for (Categoria cat : kCategorias) {
        std::string id = SaveManager::save
                             ? SaveManager::save->ropaData.ropaEquipadaPorCategoria[static_cast<std::size_t>(cat)]
                             : std::string();
        const auto& lista = (*list)[cat];
        if (id.empty()) {
            CambiarRopa(lista.empty() ? nullptr : lista.front(), false, true);
        } else {
            auto prenda = list->Item(id, cat);
            // A garment this catalogue does not know (a later version's, or removed): wear the category's default
            // for now and keep the stored id until the player picks another garment of that category.
            if (prenda && prenda->ID() != id)
                Log::Warning("worn garment \"{}\" is not in the catalogue; showing \"{}\" instead", id, prenda->ID());
            CambiarRopa(prenda, false, true);
        }
    }
}

void MngSkin::Reset() { ropaActual_.reset(); }

}  // namespace rieles
