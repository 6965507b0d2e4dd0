/*
 * Splits key changes between the editor and the rails: true means the key was used up here, false
 * leaves it to the caller. During a test almost everything is left to play; while editing, rail
 * keys are let through first, then modifiers are recorded, then commands run on the press. Ctrl
 * and Shift are remembered between calls, so their releases must arrive here as well as their
 * presses.
 */
#include "gameplay/editor/TecladoEditor.h"

#include "gameplay/MngGameplay.h"
#include "gameplay/TecladoRieles.h"

#include <algorithm>

namespace rieles {

const std::vector<KeyCode>& TecladoEditor::Teclas() {
    using K = KeyCode;
    static const std::vector<KeyCode> teclas{K::Space, K::LeftArrow, K::RightArrow, K::UpArrow, K::DownArrow,
                                             K::LeftControl, K::RightControl, K::LeftShift, K::RightShift, K::Z,
                                             K::Y, K::Alpha1, K::Alpha2, K::Alpha3, K::Alpha4, K::Alpha5,
                                             K::Alpha6, K::M, K::E, K::T, K::Escape, kSustitutoDeEspacio};
    return teclas;
}

bool TecladoEditor::Tecla(MngGameplay& g, TecladoRieles& teclado, KeyCode k, bool abajo, double tiempo) {
    using K = KeyCode;
    const auto& rieles = teclado.Teclas(g.CantidadSeccionesRiel());
    const auto esRiel = [&](KeyCode x) { return std::find(rieles.begin(), rieles.end(), x) != rieles.end(); };
    if (g.Probando()) {
        // While testing the keys play; T or Esc go back to editing.
        if (k == K::T || k == K::Escape) {
            if (abajo) g.TerminarPrueba();
            return true;
        }
        // Space still plays its own rail during a test; the substitute works beside it, unless it
        // is bound to a rail itself.
        if (k == kSustitutoDeEspacio && esRiel(K::Space) && !esRiel(k)) {
            if (abajo) teclado.TeclaAbajo(g, K::Space, tiempo);
            else teclado.TeclaArriba(g, K::Space, tiempo);
            return true;
        }
        return false;
    }
    // Comes before the modifiers and commands, so a command key bound to a rail writes notes and
    // loses its editor action.
    if (k != K::Space && esRiel(k)) return false;
    switch (k) {
        // Each side has its own flag: letting go of one Ctrl while the other is held keeps ctrl
        // true.
        case K::LeftControl: ctrl_[0] = abajo; return true;
        case K::RightControl: ctrl_[1] = abajo; return true;
        case K::LeftShift: shift_[0] = abajo; return true;
        case K::RightShift: shift_[1] = abajo; return true;
        default: break;
    }
    if (k == kSustitutoDeEspacio) {
        if (!esRiel(K::Space)) return false;
        if (abajo) teclado.TeclaAbajo(g, K::Space, tiempo);
        else teclado.TeclaArriba(g, K::Space, tiempo);
        return true;
    }
    // The release of Space is taken like its press, or a rail bound to Space would see a release
    // without a press.
    if (!abajo) return k == K::Space;
    const bool ctrl = ctrl_[0] || ctrl_[1];
    const bool shift = shift_[0] || shift_[1];
    switch (k) {
        case K::Space: g.AlternarReproduccion(); return true;
        case K::LeftArrow: g.SaltarEnGrilla(-1); return true;
        case K::RightArrow: g.SaltarEnGrilla(1); return true;
        case K::UpArrow: g.SaltarDeBeat(1); return true;
        case K::DownArrow: g.SaltarDeBeat(-1); return true;
        case K::Z:
            if (!ctrl) return false;
            shift ? g.Rehacer() : g.Deshacer();
            return true;
        case K::Y:
            if (!ctrl) return false;
            g.Rehacer();
            return true;
        case K::M: g.metronomo = !g.metronomo; return true;
        case K::E: g.BorrandoNotas(!g.BorrandoNotas()); return true;
        case K::T: g.ProbarDesdeAqui(); return true;
        default: break;
    }
    if (k >= K::Alpha1 && k <= K::Alpha6) {
        // Alpha1 gives index 0, so Alpha5 gives index 4, a division of 6.
        g.CambiarDivisionDeBeats(kDivisiones[static_cast<std::size_t>(static_cast<int>(k) - static_cast<int>(K::Alpha1))]);
        return true;
    }
    return false;
}

}  // namespace rieles
