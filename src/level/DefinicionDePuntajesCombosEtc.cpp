/*
 * Builds the scoring rules from JSON, answers the lookups made on them and writes them back out.
 * Loading starts from a default definition and overwrites what the text provides, so a failed load
 * yields null and never a half-read definition. The lookups scan the lists in stored order without
 * sorting them, so their results depend on the order in the file. Healing reads through to the
 * damage table at each lookup, so a change in damage shows up in it at once. One installed
 * definition is shared through a static slot.
 */
#include "level/DefinicionDePuntajesCombosEtc.h"

#include "engine/core/Files.h"
#include "engine/core/JsonFields.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace rieles {

using json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------------------

ValoresSegunTipoDeNota::ValoresSegunTipoDeNota() { valoresRelativos.fill(1.0f); }

// The delegated constructor sets each factor to 1, so a newly linked table reads the same as its
// target until a factor is changed.
ValoresSegunTipoDeNota::ValoresSegunTipoDeNota(std::shared_ptr<const ValoresSegunTipoDeNota> relativoAEsto)
    : ValoresSegunTipoDeNota() {
    RelativoAQue(std::move(relativoAEsto));
}

float ValoresSegunTipoDeNota::Item(int k) const {
    if (k < 0 || k >= kCantidadTiposDeNota) return 0.0f;
    // A factor of 0.5 over a linked value of 10 gives 5. The linked table is asked through its own
    // Item, so it may itself be relative. With the relative flag off, the link stays but the
    // table's own values are read.
    if (esRelativo_ && relativoAQue_) return valoresRelativos[static_cast<size_t>(k)] * relativoAQue_->Item(k);
    return valores[static_cast<size_t>(k)];
}

void ValoresSegunTipoDeNota::Item(int k, float v) {
    // A write to an unknown kind is dropped, matching the 0 that reading it gives.
    if (k < 0 || k >= kCantidadTiposDeNota) return;
    (esRelativo_ ? valoresRelativos : valores)[static_cast<size_t>(k)] = v;
}

void ValoresSegunTipoDeNota::RelativoAQue(std::shared_ptr<const ValoresSegunTipoDeNota> link) {
    // A table linked to itself would make Item call itself without end. Passing null does go
    // through: it removes the link and the next line makes the table absolute.
    if (link.get() != this) relativoAQue_ = std::move(link);
    esRelativo_ = relativoAQue_ != nullptr;
}

// ---------------------------------------------------------------------------------------------------------

DefinicionDePuntajesCombosEtc::DefinicionDePuntajesCombosEtc()
    : dano(std::make_shared<ValoresSegunTipoDeNota>()),
      curacion(std::make_shared<ValoresSegunTipoDeNota>(dano)),
      puntos(std::make_shared<ValoresSegunTipoDeNota>()),
      comboDa(std::make_shared<ValoresSegunTipoDeNota>()),
      comboQuita(std::make_shared<ValoresSegunTipoDeNota>()),
      estrellasDificultad(5, glm::vec2(0.0f)) {}

// With minimums 0.9, 0.5 and -1 in that order, a precision of 0.6 gives the second level. Listing
// the lowest minimum first would make it hide the others, hence the best-to-worst order. The
// result points into valorDePrecisions, so it must not be kept across a change to that list.
const DefinicionDePuntajesCombosEtc::ValorDePrecision* DefinicionDePuntajesCombosEtc::PrecisionDeNota(
    float precision, bool devuelveMiss) const {
    float p = precision;
    // Values below -1 are raised to -1 so that a level whose minimum is -1 can still catch them.
    // Without devuelveMiss they can fall through to null.
    if (p < -1.0f && devuelveMiss) p = -1.0f;
    for (const auto& v : valorDePrecisions)
        if (v.precisionMinimaNecesaria <= p) return &v;
    return nullptr;
}

// The scan does not stop at a match, so the last qualifying step wins; that is the highest one
// only while the steps ascend. With steps at 0, 10 and 50, a combo of 12 gives the step at 10. The
// pointer refers into comboBonus and lasts only while that list is unchanged.
const DefinicionDePuntajesCombosEtc::ComboBonus* DefinicionDePuntajesCombosEtc::BonusSegunCombo(
    int32_t comboInput) const {
    const ComboBonus* found = nullptr;
    for (const auto& b : comboBonus)
        if (b.comboMinimo <= comboInput) found = &b;
    return found;
}

float DefinicionDePuntajesCombosEtc::ValorEstrellaSegundDificultad(int indice, float d) const {
    if (indice < 0 || indice >= CantidadDeEstrellas()) return 0.0f;
    const glm::vec2 e = estrellasDificultad[static_cast<size_t>(indice)];
    const float t = std::clamp(d, 0.0f, 1.0f);
    // Linear blend from the easiest to the hardest threshold: (0.2, 0.4) at d = 0.5 gives 0.3.
    return e.x + (e.y - e.x) * t;
}

// Each star fills between the previous star's threshold and its own, the first one starting from
// 0. With thresholds 0.2 and 0.5 and a maximum of 1000, a score of 350 gives star 1 (350 - 200) /
// (500 - 200) = 0.5.
float DefinicionDePuntajesCombosEtc::PorcentajeDeEstrella(int k, float puntaje, float puntajeMaximo,
                                                          float d) const {
    const float lo = k == 0 ? 0.0f : ValorEstrellaSegundDificultad(k - 1, d) * puntajeMaximo;
    const float hi = ValorEstrellaSegundDificultad(k, d) * puntajeMaximo;
    // Equal ends, as when puntajeMaximo is 0, would divide by zero below.
    if (lo == hi) return 0.0f;
    return std::clamp((puntaje - lo) / (hi - lo), 0.0f, 1.0f);
}

float DefinicionDePuntajesCombosEtc::SumaDeEstrellas(float puntaje, float puntajeMaximo, float d) const {
    float suma = 0.0f;
    for (int k = 0; k < CantidadDeEstrellas(); ++k) {
        const float f = PorcentajeDeEstrella(k, puntaje, puntajeMaximo, d);
        suma += f;
        // A star that is not full ends the sum, so later stars cannot add to it. In the example of
        // thresholds 0.2 and 0.5, a score of 350 out of 1000 sums to 1 + 0.5 = 1.5.
        if (f < 1.0f) break;
    }
    return suma;
}

// --- JSON ------------------------------------------------------------------------------------------------

namespace {

// Installed and read on the main thread only.
std::shared_ptr<const DefinicionDePuntajesCombosEtc>& ActualSlot() {
    // Being local to the function, the slot is built on first use, so it is ready even for a call
    // made during static initialisation elsewhere.
    static std::shared_ptr<const DefinicionDePuntajesCombosEtc> slot;
    return slot;
}

// Reads the first N numbers of an array into out; a shorter array is an error, extra entries are ignored.
template <int N>
void LeerVector(const JsonField& v, float* out) {
    const auto items = v.Items();
    // Checked before the copy, because the loop reads N items without looking at the size again.
    if (items.size() < static_cast<size_t>(N)) v.Fail("expected an array of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) out[i] = items[static_cast<size_t>(i)].As<float>();
}

void LeerArrayPorTipo(const JsonField& obj, const char* key, std::array<float, kCantidadTiposDeNota>& out) {
    auto f = obj.Find(key);
    if (!f) return;
    // Entry i belongs to kind i; extra entries (kinds this build does not know) are ignored.
    const auto items = f->Items();
    // A shorter array is accepted here, unlike in LeerVector: kinds past its end keep the value
    // they had.
    for (size_t i = 0; i < items.size() && i < out.size(); ++i) out[i] = items[i].As<float>();
}

// Fills the existing table in place instead of replacing it, which keeps the link from curacion to
// dano made by the constructor.
void LeerTabla(const JsonField& root, const char* key, ValoresSegunTipoDeNota& tabla, bool puedeSerRelativa) {
    auto f = root.Find(key);
    if (!f) return;
    f->Object();
    LeerArrayPorTipo(*f, "valoresSerializados", tabla.valores);
    LeerArrayPorTipo(*f, "valoresRelativosSerializados", tabla.valoresRelativos);
    // Starts from the table's present state, so a file without the key leaves healing relative, as
    // constructed.
    bool rel = tabla.EsRelativo();
    f->Read("esRelativo", rel);
    // Only a linked table can be relative; the others stay absolute whatever the file says.
    tabla.EsRelativo(puedeSerRelativa && rel);
}

// Writes both arrays whichever is in use, so the inactive one also survives saving and loading.
// Factors are stored as they are, not multiplied out.
json TablaToJSON(const ValoresSegunTipoDeNota& t) {
    return json{{"esRelativo", t.EsRelativo()},
                {"valoresSerializados", t.valores},
                {"valoresRelativosSerializados", t.valoresRelativos}};
}

json Color(const glm::vec4& c) { return json::array({c.r, c.g, c.b, c.a}); }

// The order of the tables does not matter, since healing looks up damage when it is read and not
// while loading. Scalars that are absent keep the defaults from the class.
void Parse(const JsonField& root, DefinicionDePuntajesCombosEtc& d) {
    if (!root.value().is_object()) root.Fail("the scoring definition must be a JSON object");
    root.Read("tiempoFuturoMostradoBase", d.tiempoFuturoMostradoBase);
    root.Read("cantidadDeRielesBase", d.cantidadDeRielesBase);
    root.Read("cantRielesMinimo", d.cantRielesMinimo);
    root.Read("cantRielesMaximo", d.cantRielesMaximo);
    root.Read("vidaMaximaBase", d.vidaMaximaBase);
    LeerTabla(root, "dano", *d.dano, false);
    LeerTabla(root, "puntos", *d.puntos, false);
    LeerTabla(root, "comboDa", *d.comboDa, false);
    LeerTabla(root, "comboQuita", *d.comboQuita, false);
    // Healing is always linked to damage; whether it is relative comes from the file.
    LeerTabla(root, "curacion", *d.curacion, true);

    if (auto list = root.Find("valorDePrecisions")) {
        // A list in the file replaces the current one whole, and an empty array leaves it empty.
        // Without the key the list is untouched.
        d.valorDePrecisions.clear();
        for (const JsonField& e : list->Items()) {
            e.Object();
            // A fresh entry each time, so a field left out falls back to the struct's default and
            // not to the previous entry's value.
            DefinicionDePuntajesCombosEtc::ValorDePrecision v;
            e.Read("nombreDePrecision", v.nombreDePrecision);
            e.Read("precisionMinimaNecesaria", v.precisionMinimaNecesaria);
            // The address of r serves as the start of the four consecutive floats of the colour.
            if (auto c = e.Find("colorDePrecision")) LeerVector<4>(*c, &v.colorDePrecision.r);
            e.Read("aumentaCombo", v.aumentaCombo);
            e.Read("porcentajePuntaje", v.porcentajePuntaje);
            e.Read("impactoEnCalculoDePrecision", v.impactoEnCalculoDePrecision);
            d.valorDePrecisions.push_back(std::move(v));
        }
    }
    if (auto list = root.Find("comboBonus")) {
        d.comboBonus.clear();
        for (const JsonField& e : list->Items()) {
            e.Object();
            DefinicionDePuntajesCombosEtc::ComboBonus b;
            e.Read("comboMinimo", b.comboMinimo);
            e.Read("multiplicador", b.multiplicador);
            if (auto m = e.Find("materialDeNotas")) {
                // The material may be a bare name, which keeps the default white tint, or an
                // object with a name and an optional colour.
                if (m->value().is_string()) {
                    b.materialDeNotas.nombre = m->As<std::string>();
                } else if (m->value().is_object()) {
                    m->Read("nombre", b.materialDeNotas.nombre);
                    if (auto c = m->Find("color")) LeerVector<4>(*c, &b.materialDeNotas.color.r);
                } else {
                    m->Fail("expected an object or a name");
                }
            }
            d.comboBonus.push_back(std::move(b));
        }
    }
    if (auto list = root.Find("estrellasDificultad")) {
        // Drops the five zero pairs set by the constructor; from here the file's entry count
        // decides how many stars there are.
        d.estrellasDificultad.clear();
        for (const JsonField& e : list->Items()) {
            glm::vec2 v(0.0f);
            LeerVector<2>(e, &v.x);
            d.estrellasDificultad.push_back(v);
        }
    }
}

}  // namespace

std::shared_ptr<DefinicionDePuntajesCombosEtc> DefinicionDePuntajesCombosEtc::CrearFromJSON(std::string_view text,
                                                                                            std::string* error) {
    // With exceptions turned off, the parser reports malformed text through a discarded value,
    // tested next.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        if (error) *error = "the scoring definition is not valid JSON";
        return nullptr;
    }
    auto d = std::make_shared<DefinicionDePuntajesCombosEtc>();
    try {
        Parse(JsonField(root, {}, JsonNulls::AreAbsent), *d);
    } catch (const JsonError& e) {
        if (error) *error = e.what();
        return nullptr;
    }
    return d;
}

std::shared_ptr<DefinicionDePuntajesCombosEtc> DefinicionDePuntajesCombosEtc::CargarDeArchivo(
    const std::string& path, std::string* error) {
    std::string why;
    auto text = Files::ReadFile(path, &why);
    if (!text) {
        if (error) *error = "cannot read " + path + ": " + why;
        return nullptr;
    }
    std::string parseError;
    auto d = CrearFromJSON(*text, &parseError);
    // The path is put in front so the message tells which file failed. On success *error is left
    // untouched.
    if (!d && error) *error = path + ": " + parseError;
    return d;
}

// The ordered JSON type keeps keys in insertion order, so the output follows the sequence of these
// statements. Materials are written in object form, even those read from a bare name.
std::string DefinicionDePuntajesCombosEtc::ToJSON() const {
    json root;
    root["tiempoFuturoMostradoBase"] = tiempoFuturoMostradoBase;
    root["cantidadDeRielesBase"] = cantidadDeRielesBase;
    root["cantRielesMinimo"] = cantRielesMinimo;
    root["cantRielesMaximo"] = cantRielesMaximo;
    root["vidaMaximaBase"] = vidaMaximaBase;
    root["dano"] = TablaToJSON(*dano);
    root["curacion"] = TablaToJSON(*curacion);
    root["puntos"] = TablaToJSON(*puntos);
    root["comboDa"] = TablaToJSON(*comboDa);
    root["comboQuita"] = TablaToJSON(*comboQuita);
    json precs = json::array();
    for (const auto& v : valorDePrecisions)
        precs.push_back({{"nombreDePrecision", v.nombreDePrecision},
                         {"precisionMinimaNecesaria", v.precisionMinimaNecesaria},
                         {"colorDePrecision", Color(v.colorDePrecision)},
                         {"aumentaCombo", v.aumentaCombo},
                         {"porcentajePuntaje", v.porcentajePuntaje},
                         {"impactoEnCalculoDePrecision", v.impactoEnCalculoDePrecision}});
    root["valorDePrecisions"] = std::move(precs);
    json bonus = json::array();
    for (const auto& b : comboBonus)
        bonus.push_back({{"comboMinimo", b.comboMinimo},
                         {"multiplicador", b.multiplicador},
                         {"materialDeNotas",
                          {{"nombre", b.materialDeNotas.nombre}, {"color", Color(b.materialDeNotas.color)}}}});
    root["comboBonus"] = std::move(bonus);
    json stars = json::array();
    for (const auto& e : estrellasDificultad) stars.push_back(json::array({e.x, e.y}));
    root["estrellasDificultad"] = std::move(stars);
    return root.dump(2);
}

// Returns a shared pointer by value, so a caller that holds it keeps that definition alive after
// another is installed.
std::shared_ptr<const DefinicionDePuntajesCombosEtc> DefinicionDePuntajesCombosEtc::Actual() {
    return ActualSlot();
}

void DefinicionDePuntajesCombosEtc::EstablecerActual(std::shared_ptr<const DefinicionDePuntajesCombosEtc> def) {
    // Replaces the slot's reference; the earlier definition is destroyed once its last holder lets
    // go. Passing null leaves none installed.
    ActualSlot() = std::move(def);
}

}  // namespace rieles
