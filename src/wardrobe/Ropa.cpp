/*
 * Reads the clothes catalogue from JSON, looks garments up in it, and tracks what the player owns
 * and wears. FromJson fills one list per category, and lookups reach those lists through a pointer
 * index built on first use. The worn map is also built on first use, from the ids in the save
 * record; later changes go through CambiarRopa, which updates the map, then the save, then tells
 * the listeners. SaveManager::save may be null: reads then fall back to defaults and writes are
 * skipped.
 */
#include "wardrobe/Ropa.h"

#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"

#include <algorithm>

namespace rieles {
namespace {

std::optional<Categoria> ParseCategoria(const Json& v) {
    if (v.is_number_integer()) {
        int i = v.get<int>();
        // The bounds match the enum's values, so 3 becomes Face while 4 or -1 gives no category.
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

}  // namespace

bool RopaData::Adquirida() const {
    // Both prices must be zero: a garment costing 0 coins and 5 gems still has to be in the owned
    // list. Free garments count as owned even with no save loaded.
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
    // The index holds either nothing or all four categories, so at() finds its key once this has
    // run.
    if (ropaCategorizada.empty()) GenerarCategorias();
    return *ropaCategorizada.at(cat);
}

void RopaList::GenerarCategorias() const {
    FiltrarLuegoIncluirCategoria(Categoria::Top, ropaTop);
    FiltrarLuegoIncluirCategoria(Categoria::Bot, ropaBot);
    FiltrarLuegoIncluirCategoria(Categoria::Feet, ropaFeet);
    FiltrarLuegoIncluirCategoria(Categoria::Face, ropaFace);
}

// Stores the address of a member list, not a copy. The index is therefore valid only while this
// RopaList stays where it is; a copy made after the first lookup would still point into the
// source's lists.
void RopaList::FiltrarLuegoIncluirCategoria(Categoria cat, const Lista& lista) const { ropaCategorizada[cat] = &lista; }

std::shared_ptr<RopaData> RopaList::Item(std::string_view id, Categoria cat) const {
    if (ropaTop.empty() && ropaBot.empty() && ropaFeet.empty() && ropaFace.empty()) return nullptr;
    const Lista& lista = (*this)[cat];
    if (lista.empty()) return nullptr;
    for (const auto& r : lista) {
        if (r->ID() == id) {
            if (!r->nombreVisible.empty()) return r;
            // A match without a visible name ends the search, and the category's first garment is
            // returned in its place.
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
    // With exceptions off, malformed text yields a discarded value, which is not an object either,
    // so the check below covers both cases.
    auto j = Json::parse(text, nullptr, false);
    if (!j.is_object()) return fail("the clothes catalogue is not a JSON object");
    RopaList list;
    struct Field {
        const char* key;
        Lista* lista;
        Categoria cat;
    } fields[] = {{"ropaTop", &list.ropaTop, Categoria::Top},
                  {"ropaBot", &list.ropaBot, Categoria::Bot},
                  {"ropaFeet", &list.ropaFeet, Categoria::Feet},
                  {"ropaFace", &list.ropaFace, Categoria::Face}};
    try {
        // A null field of a garment is an absent one; a category's list, when present, must be a list.
        const JsonField root(j, {}, JsonNulls::AreAbsent);
        root.Read("carpetaDeBusqueda", list.carpetaDeBusqueda);
        for (auto& f : fields) {
            // A missing key is accepted and leaves that category's list empty.
            if (!j.contains(f.key)) continue;
            for (const JsonField& o : JsonField(j.at(f.key), f.key, JsonNulls::AreAbsent).Items()) {
                o.Object();
                auto r = std::make_shared<RopaData>();
                o.Read("identificadorUnico", r->identificadorUnico);
                o.Read("nombreVisible", r->nombreVisible);
                o.Read("vistaPrevia", r->vistaPrevia);
                // The list's category is the default; an explicit "categoria" replaces it on the
                // garment, but the garment is still stored in the list it was read from.
                r->categoria = f.cat;
                if (auto c = o.Find("categoria")) {
                    auto cat = ParseCategoria(c->value());
                    // Fail has to leave by exception, since the next line dereferences cat.
                    if (!cat) c->Fail("garment " + r->identificadorUnico + " has an unknown category");
                    r->categoria = *cat;
                }
                o.Read("precioMonedas", r->precioMonedas);
                o.Read("precioGemas", r->precioGemas);
                o.Read("disponible", r->disponible);
                o.Read("esPremio", r->esPremio);
                o.Read("showHair", r->showHair);
                o.Read("handsToShow", r->handsToShow);
                o.Read("mesh", r->mesh);
                o.Read("texture", r->texture);
                o.Read("assetName", r->assetName);
                // Together with ID(), this lets either field identify the garment: the id stands
                // in for a missing asset name, and the asset name for a missing id.
                if (r->assetName.empty()) r->assetName = r->identificadorUnico;
                f.lista->push_back(std::move(r));
            }
        }
    } catch (const JsonError& e) {
        // One bad garment rejects the whole catalogue; no partly filled list is returned.
        return fail(std::string("the clothes catalogue: ") + e.what());
    }
    // No lookup has been made on this list yet, so its index is empty and holds no pointers to the
    // local object.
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

// The two flags are independent: with both false this is a preview that only raises the event. The
// event comes last so that listeners asking for PrendaActual already see the new garment. A null
// garment changes nothing and raises nothing.
void MngSkin::CambiarRopa(const std::shared_ptr<RopaData>& data, bool guardarCambio, bool asignarComoRopaActual) {
    if (!data) return;
    if (asignarComoRopaActual) {
        // The map must exist before it is written to; when the call comes from Inicializar itself,
        // this returns at once.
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
    // Item may substitute the category's default for an unknown id, and with guardarCambio it is
    // the default's id that gets saved.
    CambiarRopa(list->Item(dataId, cat), guardarCambio, asignarComoRopaActual);
}

void MngSkin::Inicializar() {
    if (ropaActual_) return;
    // Created before the loop because CambiarRopa calls Inicializar again; without a value here
    // the two would recurse without end.
    ropaActual_.emplace();
    auto list = GlobalData::RopaListPtr();
    if (!list) return;
    for (Categoria cat : kCategorias) {
        std::string id = SaveManager::save
                             ? SaveManager::save->ropaData.ropaEquipadaPorCategoria[static_cast<std::size_t>(cat)]
                             : std::string();
        const auto& lista = (*list)[cat];
        if (id.empty()) {
            // Saving is off here and below, so building the map never rewrites the stored ids,
            // though listeners are still told of each garment put on.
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
