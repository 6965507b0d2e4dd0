#pragma once
// The rail keys, reached from the options: choose a rail count (2 to 6); each rail has a button showing its
// key and controller button. Pressing one waits for a key ("Press a key for rail 3 — Esc cancels"): a
// keyboard key binds the rail's key, a controller button the rail's button. A key that another rail has, or
// one the game keeps for itself, is refused with the reason shown here and the wait goes on; Esc (or the
// controller's Back) ends the wait with nothing changed. "Reset to defaults" brings back the rail count's default keys and buttons. The
// bindings are stored in the settings (TecladoRieles), where the next level reads them.

#include "gameplay/TecladoRieles.h"
#include "menus/popups/PopupsManager.h"

#include <array>
#include <cstdint>
#include <string>

namespace rieles {

class PopupTeclas : public PopupBase, public IText {
public:
    static constexpr int kMinRieles = 2, kMaxRieles = 6;

    Text *titleText = nullptr, *ayudaText = nullptr, *rielesText = nullptr, *estadoText = nullptr,
         *restablecerText = nullptr;
    std::array<Button*, kMaxRieles - kMinRieles + 1> cantidades{};  // 2 .. 6 rails
    std::array<Button*, kMaxRieles> rieles{};                         // one per rail
    std::array<Text*, kMaxRieles> rielText{};
    Button* restablecer = nullptr;

    void OpenPopup() override;
    void ClosePopup() override;
    void ChangeText() override;

    void ElegirRieles(int n);
    int Rieles() const { return rieles_; }
    // Waits for the key of rail `riel` (0-based).
    void Esperar(int riel);
    // The rail waiting for its key, or -1.
    int Esperando() const { return esperando_; }
    // A key (or controller button) pressed while a rail waits; Esc ends the wait.
    void Tecla(KeyCode k);
    void Restablecer();
    const TecladoRieles& Teclado() const { return teclado_; }
    const std::string& Estado() const { return estado_; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Mostrar();
    void Soltar();  // the wait ends

    TecladoRieles teclado_;
    int rieles_ = 4;
    int esperando_ = -1;
    std::uint64_t desdeCuadro_ = 0;  // the frame the wait began
    std::string estado_;  // the last message (already in the game's language)
    Subscription idioma_;
};

}  // namespace rieles
