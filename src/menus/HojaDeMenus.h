#pragma once
// The menus' look, shared by every menu screen and pop-up: the palette of the gameplay display (dark violet
// panels, white text, the bonus colours as accents) and small builders for the pieces a menu is made of.
// Every menu canvas keeps a 720 × 1280 reference area whole on any window (see CanvasDeMenu), so sizes are
// in those units; the smallest text size used is 28 units, which stays at 14 pixels or more on a 1280 × 720
// window and grows with larger ones.

#include "engine/ui/Ui.h"

#include <string>
#include <string_view>

namespace rieles::menus {

inline constexpr Color kPanel{0.06f, 0.05f, 0.12f, 0.72f};
inline constexpr Color kPanelClaro{0.16f, 0.14f, 0.28f, 0.96f};
inline constexpr Color kPanelBorde{0.42f, 0.36f, 0.70f, 1.0f};
inline constexpr Color kTexto{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color kTextoSuave{0.80f, 0.80f, 0.88f, 1.0f};
inline constexpr Color kAcento{0.36f, 0.88f, 0.42f, 1.0f};   // the main action (the ×2 bonus green)
inline constexpr Color kAviso{1.0f, 0.62f, 0.16f, 1.0f};     // gold, rewards
inline constexpr Color kPeligro{1.0f, 0.30f, 0.42f, 1.0f};   // leaving, logging out
inline constexpr Color kSombra{0.0f, 0.0f, 0.0f, 0.62f};     // the shade behind pop-ups

inline constexpr float kTextoMinimo = 28.0f;  // canvas units
inline constexpr float kAltoBoton = 96.0f;    // a comfortable finger target

// A localised text, or the fallback while the table has no entry for the key.
std::string Etiqueta(std::string_view clave, std::string_view respaldo);

// A rectangle anchored at one point of its parent (pivot at that same point), moved by `offset`.
RectTransform* Rect(Transform* padre, std::string nombre, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset = {0, 0});
// A rectangle over the whole parent, inset on every side.
RectTransform* Lleno(Transform* padre, std::string nombre, float inset = 0.0f);
Image* Imagen(RectTransform* rt, UiShape forma, Color c, bool recibePunteros = false);
// A text that shrinks (down to half) to fit its rectangle, with the display's soft shadow.
Text* Texto(RectTransform* rt, std::string_view s, float size, TextAnchor a = TextAnchor::MiddleCenter, Color c = kTexto);
// The same for a fixed label of the table (`clave`, or `respaldo` while the table has none): it follows every
// change of language; `antes` is written before the word.
Text* TextoTraducido(RectTransform* rt, std::string clave, std::string respaldo, float size,
                     TextAnchor a = TextAnchor::MiddleCenter, Color c = kTexto, std::string antes = {});

struct EstiloBoton {
    Color fondo = kPanelClaro;
    UiShape icono = UiShape::None;
    float tamTexto = 32.0f;
};
// A rounded button with an optional icon left of its label; `texto` receives the label.
Button* Boton(Transform* padre, std::string nombre, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset,
              std::string_view etiqueta, const EstiloBoton& estilo = {}, Text** texto = nullptr);

// A one-line text field on a dark rounded box, with its placeholder and caret.
InputField* CampoDeTexto(Transform* padre, std::string nombre, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset,
                         float tamTexto = 34.0f);

// The canvas every menu layer uses: 720 × 1280 kept whole on any window, drawn in creation order.
Canvas* CanvasDeMenu(GameObject* go, int sortingOrder, glm::ivec2 pantalla = {0, 0});

}  // namespace rieles::menus
