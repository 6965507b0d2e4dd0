#pragma once
// Keyboard lanes: each rail has a key that presses it exactly as a touch on the rail's button does (the same
// press path, with a finger id of its own), holds it while the key stays down and releases it on key up.
//
// Defaults: 2 rails F J; 3 rails F Space J; 4 rails D F J K; 5 rails D F Space J K; 6 rails S D F J K L.
// A game controller presses the lanes too (BotonesDeMando), while a level reads the keys.
// Bindings are stored per rail count as key names joined by commas (setting "teclasRieles4" = "D,F,J,K").

#include "engine/input/Input.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles {

class MngGameplay;

class TecladoRieles {
public:
    // Finger id of rail r's key.
    static constexpr int DedoDeRiel(int riel) { return -1000 - riel; }

    static std::vector<KeyCode> TeclasPorDefecto(int rieles);
    // A game controller's buttons for the lanes, left to right: the d-pad (or the left stick) for the left
    // hand, the face buttons for the right; a shoulder or trigger presses the outermost lane on its side.
    static const std::vector<std::vector<KeyCode>>& BotonesDeMando(int rieles);
    static std::string NombreDeTecla(KeyCode k);
    static KeyCode TeclaDeNombre(std::string_view nombre);  // KeyCode::None when unknown
    static std::string ClaveDeAjuste(int rieles) { return "teclasRieles" + std::to_string(rieles); }

    // Bindings kept in the game's stored settings.
    void UsarAjustesDelJuego();
    // Where bindings are stored; without them only the defaults are used.
    std::function<std::optional<std::string>(const std::string& clave)> leerAjuste;
    std::function<void(const std::string& clave, const std::string& valor)> guardarAjuste;

    // The keys for a rail count: the stored binding when it is valid, else the defaults. Read from the store
    // once per rail count (and again after AsignarTeclas or a change of store).
    const std::vector<KeyCode>& Teclas(int rieles) const;
    // Stores a binding: one distinct known key per rail; returns false (storing nothing) otherwise.
    bool AsignarTeclas(int rieles, const std::vector<KeyCode>& teclas);

    // Key changes, with the time they happened (frame clock base). Keys that are not bound do nothing.
    void TeclaAbajo(MngGameplay& gameplay, KeyCode tecla, double tiempo);
    void TeclaArriba(MngGameplay& gameplay, KeyCode tecla, double tiempo);
    // Once per frame, after the frame's key changes: every held key holds its rail.
    void Cuadro(MngGameplay& gameplay, double tiempo);

private:
    struct Presionada {
        KeyCode tecla;
        int riel;
        bool nueva;
    };
    std::vector<Presionada> presionadas_;
    mutable int rielesLeidos_ = -1;
    mutable std::vector<KeyCode> teclasLeidas_;
};

}  // namespace rieles
