/*
 * Small builders that create a UI object under a parent and hang components on it, so menus share
 * one look. Rect and Lleno make the rectangle, Imagen and Texto put a graphic on it, and Boton and
 * CampoDeTexto combine those into whole controls. For translated text, TextoTraducido writes the
 * first word and adds a component that rewrites it at each language change, both through Etiqueta.
 */
#include "menus/HojaDeMenus.h"

#include "engine/core/Event.h"
#include "presentation/layout/Layout.h"
#include "services/LanguageManager.h"

#include <algorithm>

namespace rieles::menus {

std::string Etiqueta(std::string_view clave, std::string_view respaldo) {
    const std::string& s = LanguageManager::Trad(clave);
    // An empty word and the table's kNoWord both count as missing and give the fallback.
    return s.empty() || s == LanguageManager::kNoWord ? std::string(respaldo) : s;
}

namespace {

// Keeps its text the table's word for its key in the language of the moment.
class EtiquetaTraducida final : public Component {
public:
    std::string clave, respaldo;
    std::string antes;  // written before the word (a figure: "100 gold")
    Text* texto = nullptr;

protected:
    void Awake() override {
        idioma_ = LanguageManager::onChangeLanguage.Subscribe([this] { Poner(); });
        // Covers a language change between building and waking. If texto is not assigned yet,
        // Poner does nothing and the word written by TextoTraducido stands.
        Poner();
    }

private:
    void Poner() {
        if (texto) texto->SetText(antes + Etiqueta(clave, respaldo));
    }
    Subscription idioma_;
};

}  // namespace

Text* TextoTraducido(RectTransform* rt, std::string clave, std::string respaldo, float size, TextAnchor a, Color c,
                     std::string antes) {
    // The strings are read here, before the moves below empty them.
    Text* t = Texto(rt, antes + Etiqueta(clave, respaldo), size, a, c);
    auto* e = rt->gameObject()->AddComponent<EtiquetaTraducida>();
    e->clave = std::move(clave);
    e->respaldo = std::move(respaldo);
    e->antes = std::move(antes);
    e->texto = t;
    return t;
}

RectTransform* Rect(Transform* padre, std::string nombre, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset) {
    auto* rt = NewUiObject(std::move(nombre), padre);
    rt->Place(anchor, size, offset);
    return rt;
}

RectTransform* Lleno(Transform* padre, std::string nombre, float inset) {
    auto* rt = NewUiObject(std::move(nombre), padre);
    rt->Stretch(inset);
    return rt;
}

Image* Imagen(RectTransform* rt, UiShape forma, Color c, bool recibePunteros) {
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->shape = forma;
    img->color = c;
    img->raycastTarget = recibePunteros;
    return img;
}

Text* Texto(RectTransform* rt, std::string_view s, float size, TextAnchor a, Color c) {
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->SetText(s);
    t->fontSize = std::max(size, kTextoMinimo);
    t->alignment = a;
    t->color = c;
    t->shadow = true;
    t->bestFit = true;
    return t;
}

Button* Boton(Transform* padre, std::string nombre, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset,
              std::string_view etiqueta, const EstiloBoton& e, Text** texto) {
    auto* rt = Rect(padre, std::move(nombre), anchor, size, offset);
    auto* bg = Imagen(rt, UiShape::RoundedPanel, e.fondo, true);
    // The border follows the shorter side: a 300 by 48 button gets 0.5.
    bg->borderScale = std::min(size.x, size.y) / 96.0f;
    auto* b = rt->gameObject()->AddComponent<Button>();
    b->targetGraphic = bg;
    float izquierda = 14.0f;
    if (e.icono != UiShape::None) {
        const float lado = std::min(size.y * 0.5f, 52.0f);
        const bool soloIcono = etiqueta.empty();
        auto* irt = Rect(&rt->transform(), "Icono", {soloIcono ? 0.5f : 0.0f, 0.5f}, {lado, lado},
                         {soloIcono ? 0.0f : 22.0f, 0.0f});
        // Beside a label the pivot sits on the icon's left edge, so the offset of 22 is the gap
        // itself; alone, the icon is centred.
        irt->pivot = {soloIcono ? 0.5f : 0.0f, 0.5f};
        Imagen(irt, e.icono, TintaSobre(e.fondo));
        izquierda = 22.0f + lado + 8.0f;
    }
    if (!etiqueta.empty()) {
        auto* trt = Lleno(&rt->transform(), "Texto");
        // Leaves izquierda units on the left and 14 on the right. At height 80 the icon is 40 and
        // izquierda is 70, so the width shrinks by 84 and the centre moves right by 28.
        trt->sizeDelta = {-(izquierda + 14.0f), -12.0f};
        trt->anchoredPosition = {(izquierda - 14.0f) * 0.5f, 0.0f};
        Text* t = Texto(trt, etiqueta, e.tamTexto, TextAnchor::MiddleCenter, TintaSobre(e.fondo));
        t->shadow = !TintaOscura(e.fondo);
        // Without a label *texto is left untouched, so the caller must not rely on it being set.
        if (texto) *texto = t;
    }
    return b;
}

InputField* CampoDeTexto(Transform* padre, std::string nombre, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset,
                         float tamTexto) {
    auto* rt = Rect(padre, std::move(nombre), anchor, size, offset);
    auto* bg = Imagen(rt, UiShape::RoundedPanel, kPanel, true);
    bg->borderScale = std::min(size.x, size.y) / 110.0f;
    auto* campo = rt->gameObject()->AddComponent<InputField>();
    campo->targetGraphic = bg;
    campo->pressedScale = 1.0f;
    campo->highlightedColor = {1.15f, 1.15f, 1.3f, 1.0f};
    auto* trt = Lleno(&rt->transform(), "Texto");
    trt->sizeDelta = {-40.0f, -16.0f};
    campo->textComponent = Texto(trt, "", tamTexto, TextAnchor::MiddleLeft);
    // Texto turns best fit on; it is off here so the letters keep one size while the player types.
    campo->textComponent->bestFit = false;
    auto* prt = Lleno(&rt->transform(), "Placeholder");
    prt->sizeDelta = {-40.0f, -16.0f};
    campo->placeholder = Texto(prt, "", tamTexto, TextAnchor::MiddleLeft, {0.62f, 0.60f, 0.74f, 1.0f});
    // A child of the text, so the caret is placed within the text's own rectangle.
    auto* crt = NewUiObject("Caret", &trt->transform());
    campo->caret = Imagen(crt, UiShape::None, kTexto);
    return campo;
}

Canvas* CanvasDeMenu(GameObject* go, int sortingOrder, glm::ivec2 pantalla) {
    auto* canvas = go->AddComponent<Canvas>();
    // Sizes given to the builders above are in units of this portrait reference when they sit on
    // such a canvas.
    canvas->referenceResolution = {720.0f, 1280.0f};
    canvas->expand = true;
    canvas->screenSize = pantalla;
    canvas->sortingOrder = sortingOrder;
    return canvas;
}

}  // namespace rieles::menus
