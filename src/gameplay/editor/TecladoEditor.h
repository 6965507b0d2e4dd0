#pragma once
// The editor's keys, beside the rail keys (which write notes while the song plays, and stretch them while
// held): Space plays and pauses; Left / Right step the clock to the previous / next point of the grid, Up /
// Down to the next / previous beat; Ctrl+Z undoes a step, Ctrl+Shift+Z (or Ctrl+Y) redoes it; 1 to 6 choose
// the grid's division (1/1, 1/2, 1/3, 1/4, 1/6, 1/8); M switches the metronome; E the erase mode; T
// test-plays from the clock, and T or Esc during the test comes back.
//
// A rail key always stays a rail key. Where Space is bound to a rail (three and five rails by default), the
// editor keeps Space for playing and G presses that rail instead.

#include "engine/input/Input.h"

#include <array>
#include <cstdint>
#include <vector>

namespace rieles {

class MngGameplay;
class TecladoRieles;

class TecladoEditor {
public:
    static constexpr KeyCode kSustitutoDeEspacio = KeyCode::G;
    static constexpr std::array<int32_t, 6> kDivisiones{1, 2, 3, 4, 6, 8};

    // The keys the editor reads (for whoever gathers the frame's key changes).
    static const std::vector<KeyCode>& Teclas();

    // A key change in editing mode; true when the editor took it (the rail keys then do not see it).
    bool Tecla(MngGameplay& g, TecladoRieles& teclado, KeyCode tecla, bool abajo, double tiempo);

private:
    bool ctrl_[2] = {false, false};
    bool shift_[2] = {false, false};
};

}  // namespace rieles
