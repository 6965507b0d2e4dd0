#pragma once
// Keyboard lanes: each rail has a key that presses it exactly as a touch on the rail's button does (the same
// press path, with a finger id of its own), holds it while the key stays down and releases it on key up.
//
// Defaults: 2 rails F J; 3 rails F Space J; 4 rails D F J K; 5 rails D F Space J K; 6 rails S D F J K L.
// A game controller presses the lanes too (BotonesDeMando), while a level reads the keys.
// Bindings are stored per rail count as key names joined by commas (setting "teclasRieles4" = "D,F,J,K"), and
// the controller's per rail as button names joined by "+" and the rails by commas ("botonesRieles4"). A
// damaged entry (an unknown or reserved key, or one another rail already has) falls back to that rail's
// default; when the default is taken too, the whole set is the defaults. Esc, P, F11, F12 and the controller's
// Start and Back are the game's own and are never bound to a rail.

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
    static std::string ClaveDeBotones(int rieles) { return "botonesRieles" + std::to_string(rieles); }
    static bool EsBotonDeMando(KeyCode k) { return k >= KeyCode::GamepadA && k <= KeyCode::GamepadBack; }
    // Keys the game keeps for itself (pause, back, fullscreen, screenshot).
    static bool Reservada(KeyCode k);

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
    // Binds one rail's key (or, for a controller button, the rail's button); false with the reason when the
    // key is reserved, cannot be named, or is another rail's.
    [[nodiscard]] bool AsignarTecla(int rieles, int riel, KeyCode tecla, std::string* why);
    // Back to the default keys and buttons for a rail count.
    void Restablecer(int rieles);
    // The controller's buttons per rail for a rail count: the stored ones, else BotonesDeMando.
    const std::vector<std::vector<KeyCode>>& Botones(int rieles) const;
    // The rail a key or button presses for a rail count, and which of the rail's keys it is (0 the keyboard
    // key, 1.. its buttons); -1 when none.
    int RielDeTecla(int rieles, KeyCode tecla, int* cual = nullptr) const;
    // The key or button `cual` of a rail (as RielDeTecla gives it), or KeyCode::None.
    KeyCode TeclaDeRiel(int rieles, int riel, int cual) const;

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
    mutable int rielesDeBotones_ = -1;
    mutable std::vector<std::vector<KeyCode>> botonesLeidos_;
};

}  // namespace rieles
