#pragma once
// Practice: a level played at another rate (0.5× to 1.5× in steps of 0.05, the pitch kept) and, when the player
// sets one, a section of the song played over and over (from A to B). A practice run stores no result, keeps no
// replay and pays nothing; inside a loop it never fails, and every pass is judged afresh.
//
// The choice for the next start of a level is `Practica::Elegida()` (the pause panel and the level card set it,
// the song's scene takes it when it starts); the scene's manager keeps the one it plays in
// `MngGameplay::practica`.

#include <cstdint>
#include <string>

namespace rieles {

struct Practica {
    static constexpr double kRitmoMinimo = 0.5, kRitmoMaximo = 1.5, kPasoDeRitmo = 0.05;
    // The shortest section a loop may be, song seconds (a shorter one would repeat faster than it plays).
    static constexpr double kTramoMinimo = 1.0;

    bool activa = false;
    double ritmo = 1.0;
    // The loop's ends on the song's timeline, seconds; negative: not set.
    double desde = -1.0, hasta = -1.0;
    // Passes of the loop before the run goes on past B; 0: it loops until the player leaves or clears it.
    int32_t vueltasMaximas = 0;
    // The level opens with the practice pop-up, its clock waiting, so rate and loop are chosen before it starts
    // (the level card's way into practice).
    bool preguntar = false;

    // A loop is played: practice is on and both ends are set at least kTramoMinimo apart.
    bool HayBucle() const { return activa && desde >= 0.0 && hasta >= desde + kTramoMinimo; }
    // The rate `pasos` steps of 0.05 from `r`, held between 0.5 and 1.5 (and on the grid of steps).
    static double PasoDeRitmo(double r, int pasos);
    // How a rate reads: "0.75×".
    static std::string TextoDeRitmo(double r);
    // Sets A (or B) at song second `t`; the other end moves out of the way when the two would cross or come
    // closer than kTramoMinimo. `duracion` is the song's length (B stays inside it).
    void FijarDesde(double t, double duracion);
    void FijarHasta(double t, double duracion);
    void QuitarBucle() { desde = hasta = -1.0; }

    // What the next level start plays (the song's scene takes it, leaving a normal run chosen, when it starts).
    static Practica& Elegida();
    // Drops the choice: what a new game, the menu and a song scene leaving for anything but another song
    // scene do, so a choice never outlives the way into the level it was made for.
    static void OlvidarElegida() { Elegida() = Practica{}; }
};

}  // namespace rieles
