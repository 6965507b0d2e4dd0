#pragma once
// Clothes: garments (`RopaData`) in four categories, the catalogue (`RopaList`, read from clothes.json) and the
// worn garment per category (`MngSkin`, over the global state's catalogue). Owned garments and the worn ids
// live in the save record.

#include "engine/core/Event.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles {

class RopaData {
public:
    enum class Categoria { Top = 0, Bot = 1, Feet = 2, Face = 3 };

    std::string identificadorUnico;
    std::string nombreVisible;
    std::string vistaPrevia;  // preview picture (asset path)
    Categoria categoria = Categoria::Top;
    int32_t precioMonedas = 0;
    int32_t precioGemas = 0;
    bool disponible = true;
    bool esPremio = false;
    bool showHair = false;
    std::string handsToShow;
    std::string mesh;     // asset path of the garment's mesh; empty for none
    std::string texture;  // asset path of the texture
    std::string assetName;  // the asset's own name, the id when identificadorUnico is empty

    const std::string& ID() const { return identificadorUnico.empty() ? assetName : identificadorUnico; }
    // Free garments are always owned; others when the save record's owned list holds the id.
    bool Adquirida() const;
    // true appends the id to the owned list, false removes one occurrence; then saves with cloud upload.
    void Adquirida(bool value) const;
};

using Categoria = RopaData::Categoria;
inline constexpr std::array<Categoria, 4> kCategorias{Categoria::Top, Categoria::Bot, Categoria::Feet,
                                                      Categoria::Face};

class RopaList {
public:
    using Lista = std::vector<std::shared_ptr<RopaData>>;
    std::string carpetaDeBusqueda;
    Lista ropaFeet, ropaBot, ropaTop, ropaFace;

    // The category's list (in wardrobe order; its first entry is the category's default).
    const Lista& operator[](Categoria cat) const;
    // The garment with this id in the category; the category's first garment when none matches (or the match
    // has no visible name); none when the catalogue is empty.
    std::shared_ptr<RopaData> Item(std::string_view id, Categoria cat) const;
    void GenerarCategorias() const;
    void CategoriaContieneRopa(Categoria, const RopaData&) const {}

    // Reads the catalogue file (keys as the record's fields; categories as "Top", "Bot", "Feet", "Face" or
    // 0..3). Returns nothing, with the reason in *error, when the text is not a catalogue.
    static std::optional<RopaList> FromJson(std::string_view text, std::string* error = nullptr);

private:
    void FiltrarLuegoIncluirCategoria(Categoria cat, const Lista& lista) const;
    mutable std::map<Categoria, const Lista*> ropaCategorizada;
};

class MngSkin {
public:
    // Raised every time a garment is put on (worn or previewed).
    static inline Event<std::shared_ptr<RopaData>> AlCambiarRopa;

    static const std::map<Categoria, std::shared_ptr<RopaData>>& RopaActual();
    static std::shared_ptr<RopaData> PrendaActual(Categoria categoria);
    static void CambiarRopa(const std::shared_ptr<RopaData>& data, bool guardarCambio, bool asignarComoRopaActual);
    static void CambiarRopa(std::string_view dataId, Categoria cat, bool guardarCambio, bool asignarComoRopaActual);
    static void Inicializar();
    // Forget the worn map (it is built again on next use); for restarts and tests.
    static void Reset();

private:
    static inline std::optional<std::map<Categoria, std::shared_ptr<RopaData>>> ropaActual_;
};

}  // namespace rieles
