// Rebinding rail keys and controller buttons: conflicts and reserved keys are refused with a reason, a
// damaged stored entry falls back for its rail only, and "reset" brings the defaults back.
#include "gameplay/TecladoRieles.h"

#include <gtest/gtest.h>

#include <map>

namespace rieles {
namespace {

using K = KeyCode;

struct Almacen {
    std::map<std::string, std::string> ajustes;
    void Usar(TecladoRieles& t) {
        t.leerAjuste = [this](const std::string& c) -> std::optional<std::string> {
            auto it = ajustes.find(c);
            return it == ajustes.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        t.guardarAjuste = [this](const std::string& c, const std::string& v) { ajustes[c] = v; };
    }
};

TEST(Rebinding, PressToBindRefusesConflictsAndReservedKeys) {
    Almacen a;
    TecladoRieles t;
    a.Usar(t);
    const struct {
        int rieles, riel;
        K tecla;
        bool ok;
        const char* motivo;
    } casos[] = {
        {4, 0, K::A, true, nullptr},
        {4, 1, K::A, false, "already rail 1's"},
        {4, 2, K::Escape, false, "Esc is kept"},
        {4, 2, K::P, false, "kept for the game"},
        {4, 2, K::F12, false, "kept for the game"},
        {4, 2, K::Tab, false, "cannot be bound"},
        {4, 3, K::K, true, nullptr},  // its own key again
        {4, 3, K::GamepadA, true, nullptr},
        {4, 0, K::GamepadA, false, "already rail 4's"},
        {4, 0, K::GamepadStart, false, "kept for the game"},
        {2, 1, K::Space, true, nullptr},
        {6, 6, K::Z, false, "no such rail"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.rieles) + " rails, rail " + std::to_string(c.riel) + " " + TecladoRieles::NombreDeTecla(c.tecla));
        std::string why;
        EXPECT_EQ(t.AsignarTecla(c.rieles, c.riel, c.tecla, &why), c.ok) << why;
        if (c.motivo) {
            EXPECT_NE(why.find(c.motivo), std::string::npos) << why;
        }
    }
    EXPECT_EQ(t.Teclas(4), (std::vector<K>{K::A, K::F, K::J, K::K}));
    EXPECT_EQ(t.Teclas(2), (std::vector<K>{K::F, K::Space}));
    EXPECT_EQ(t.Botones(4)[3], std::vector<K>{K::GamepadA});
    EXPECT_EQ(t.RielDeTecla(4, K::GamepadA), 3);
    EXPECT_EQ(t.RielDeTecla(4, K::GamepadB), -1) << "rail 4's button was replaced";
    int cual = -1;
    EXPECT_EQ(t.RielDeTecla(4, K::GamepadLeftTrigger, &cual), 0);
    EXPECT_EQ(t.TeclaDeRiel(4, 0, cual), K::GamepadLeftTrigger);
    // Kept across a new reader of the same settings.
    TecladoRieles otra;
    a.Usar(otra);
    EXPECT_EQ(otra.Teclas(4), t.Teclas(4));
    EXPECT_EQ(otra.Botones(4), t.Botones(4));
    otra.Restablecer(4);
    EXPECT_EQ(otra.Teclas(4), TecladoRieles::TeclasPorDefecto(4));
    EXPECT_EQ(otra.Botones(4), TecladoRieles::BotonesDeMando(4));
    EXPECT_EQ(otra.Teclas(2), (std::vector<K>{K::F, K::Space})) << "other rail counts keep theirs";
}

TEST(Rebinding, DamagedEntryFallsBackForItsRailOnly) {
    const struct {
        const char* guardado;
        std::vector<K> esperado;
    } casos[] = {
        {"A,S,J,L", {K::A, K::S, K::J, K::L}},
        {"A,Nada,J,L", {K::A, K::F, K::J, K::L}},       // unknown name
        {"A,Escape,J,L", {K::A, K::F, K::J, K::L}},     // reserved
        {"A,A,J,L", {K::A, K::F, K::J, K::L}},          // repeated
        {"A,S", {K::A, K::S, K::J, K::K}},              // too short
        {"A,S,J,L,Q,W", {K::A, K::S, K::J, K::L}},      // too long: the extra entries are ignored
        {"F,Nada,J,K", {K::D, K::F, K::J, K::K}},       // rail 2's default F is rail 1's: all defaults
        {"PadA,S,J,L", {K::D, K::S, K::J, K::L}},       // a controller button is not a key
        {"", {K::D, K::F, K::J, K::K}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.guardado);
        Almacen a;
        a.ajustes["teclasRieles4"] = c.guardado;
        TecladoRieles t;
        a.Usar(t);
        EXPECT_EQ(t.Teclas(4), c.esperado);
    }
    // A rail whose default another rail took: the whole set is the defaults.
    Almacen a;
    a.ajustes["teclasRieles4"] = "J,Nada,Nada,K";
    TecladoRieles t;
    a.Usar(t);
    EXPECT_EQ(t.Teclas(4), TecladoRieles::TeclasPorDefecto(4));
    a.ajustes["botonesRieles4"] = "PadLeft,PadA+Nada,PadX,PadB";
    EXPECT_EQ(t.Botones(4)[1], TecladoRieles::BotonesDeMando(4)[1]);
    EXPECT_EQ(t.Botones(4)[0], std::vector<K>{K::GamepadDpadLeft}) << "the stored entry replaces the default list";
}

}  // namespace
}  // namespace rieles
