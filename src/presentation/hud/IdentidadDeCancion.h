#pragma once
// What song is playing, on the display: a short card at the level's start (title, artist, difficulty and
// level), a line under the level name with the same, a bar along the top edge with the song's progress, and
// the rail keys written on the rail buttons for the level's first seconds (always, with the stored setting).

#include "engine/scene/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Ui.h"

#include <string>
#include <vector>

namespace rieles {

class MngGameplay;

// The song's name, artist and difficulty as the player reads them.
struct IdentidadCancion {
    std::string titulo;
    std::string artista;     // empty when the song names none
    std::string dificultad;  // the localised difficulty name (or the rail count of a user level)
    std::string nivel;       // "Level 5", or a user level's name

    // From the global state's current song and level and the manager's difficulty.
    static IdentidadCancion Actual(const MngGameplay& g);
    // "Title — Artist · Difficulty", leaving out what is empty; the artist only while the whole line has at most
    // `maxLetras` characters (the display's line is short; the start card always names the artist).
    std::string Linea(std::size_t maxLetras = 1000) const;
};

// The start card: shown from the clock's start for `duracion` seconds of the level clock, the last `fundido`
// of them fading (a CanvasGroup on its object). It does not come back on a rewind.
class TarjetaDeInicio final : public Component {
public:
    MngGameplay* gameplay = nullptr;
    float duracion = 3.0f;
    float fundido = 0.6f;
    bool Visible() const { return visible_; }

protected:
    void LateUpdate() override;

private:
    bool visible_ = true;
    bool terminada_ = false;
};

// The song's progress: the fill's right anchor follows the clock over the level's length.
class BarraDeProgreso final : public Component {
public:
    MngGameplay* gameplay = nullptr;
    RectTransform* relleno = nullptr;
    float Valor() const { return valor_; }

protected:
    void LateUpdate() override;

private:
    float valor_ = 0.0f;
};

// The lead-in: when a level's first note comes within `umbral` seconds of the clock's start, the level begins
// with a count of four beats on the song's beat grid, carried backwards from its first beat (the last count
// falls at most one beat before the clock's zero). During the count the notes are drawn `Restante` seconds
// behind the level clock, which waits at zero; the clock (and with it the song) starts when the count ends,
// so judgement keeps the clock it always had.
struct CuentaDeEntrada {
    std::vector<double> ticks;  // the counts on the drawn clock (negative times), earliest first
    double Duracion() const { return ticks.empty() ? 0.0 : -ticks.front(); }
    bool Vacia() const { return ticks.empty(); }
    // The count for a level whose first note is at `primeraNota`, on the beat grid `beats` (none when the
    // first note leaves time enough).
    static CuentaDeEntrada Para(double primeraNota, const std::vector<double>& beats, double umbral = 2.0);
    // What the display shows `restante` seconds before the clock starts: "3", "2", "1", "Go!" from the counts,
    // nothing before the first.
    std::string Texto(double restante) const;
};

// The count's big text in the middle of the screen.
class CuentaAtras final : public Component {
public:
    Text* texto = nullptr;
    void Mostrar(const std::string& s);
};

// The rail keys on the rail buttons: one text per rail placed over the button's middle each frame, shown
// while the clock is under `segundos` (or always with the setting kSettingKey on).
class EtiquetasDeTeclas final : public Component {
public:
    static constexpr const char* kSettingKey = "HudTeclasSiempre";
    static bool Siempre();
    static void Siempre(bool on);

    MngGameplay* gameplay = nullptr;
    Camera* camara = nullptr;
    std::vector<std::string> nombres;  // per rail, left to right
    std::vector<Text*> textos;         // made by the builder, one per rail at most
    float segundos = 5.0f;
    float zBoton = 0.5f;               // local depth of the buttons' middle

    bool Visibles() const { return visibles_; }

protected:
    void LateUpdate() override;

private:
    bool visibles_ = false;
};

}  // namespace rieles
