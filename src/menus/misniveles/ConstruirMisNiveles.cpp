/*
 * Builds the widgets of the player's levels screen in code and connects them to their controller.
 * ConstruirMisNiveles divides the height between the top buttons, the list and the pager, gives
 * the controller a factory for rows, and has ConstruirDialogos make the author, song and rail
 * dialogs on a separate canvas. The screen is put together while inactive and switched on last,
 * because the controller reads these pointers as it wakes. Many labels start blank or as a space
 * and are filled in by the rows, dialogs and controller.
 */
#include "menus/misniveles/ConstruirMisNiveles.h"

#include "level/LevelData.h"
#include "menus/HojaDeMenus.h"

#include <algorithm>
#include <string>

namespace rieles {
namespace {

using namespace menus;

constexpr float kAnchoFila = 660.0f;
constexpr float kAltoCabecera = 88.0f;
constexpr float kAltoPaginas = 72.0f;
constexpr Color kBotonFila{0.27f, 0.23f, 0.48f, 1.0f};
constexpr Color kBotonJugar{0.13f, 0.46f, 0.22f, 1.0f};
constexpr Color kBotonBorrar{0.52f, 0.13f, 0.21f, 1.0f};

// Anchored at the top centre, so a negative y in the offset moves down.
RectTransform* Arriba(Transform* padre, std::string nombre, glm::vec2 size, glm::vec2 offset) {
    return Rect(padre, std::move(nombre), {0.5f, 1.0f}, size, offset);
}

// The previous / next page buttons and the page's number between them.
void Paginador(Transform* padre, glm::vec2 anchor, float y, Button** anterior, Button** siguiente, Text** texto) {
    // Only builds the pieces; ControlNivelesUsuario::Awake adds the listeners, both for the list
    // and for the song dialog. The buttons' inner edges lie at -115 and 115, which leaves 230
    // units for the number's 200.
    EstiloBoton e;
    e.fondo = kBotonFila;
    e.tamTexto = 40.0f;
    *anterior = Boton(padre, "Anterior", anchor, {110.0f, kAltoPaginas}, {-170.0f, y}, "<", e);
    *siguiente = Boton(padre, "Siguiente", anchor, {110.0f, kAltoPaginas}, {170.0f, y}, ">", e);
    *texto = Texto(Rect(padre, "Pagina", anchor, {200.0f, kAltoPaginas}, {0.0f, y}), "", 32.0f);
}

// A dialog's object (hidden) with its framed panel and close button; the title on top.
struct Dialogo {
    // The object that carries the dialog's component and is switched on and off; the contents go
    // under panel.
    GameObject* raiz;
    RectTransform* panel;
    Button* cerrar;
};
Dialogo Marco(Transform* padre, const char* nombre, glm::vec2 tam, std::string_view titulo) {
    auto* rt = Lleno(padre, nombre);
    auto* borde = Rect(&rt->transform(), "Panel", {0.5f, 0.5f}, tam);
    Imagen(borde, UiShape::RoundedPanel, kPanelBorde, true)->borderScale = 1.4f;
    Imagen(Lleno(&borde->transform(), "Fondo", 4.0f), UiShape::RoundedPanel, kPanelClaro)->borderScale = 1.3f;
    // The title gives up 95 units on either side: at a width of 600 it gets 410. The close button
    // needs 94 of them on the right, its 76 plus the margin of 18.
    Texto(Rect(&borde->transform(), "Titulo", {0.5f, 1.0f}, {tam.x - 190.0f, 80.0f}, {0.0f, -28.0f}), titulo, 44.0f);
    EstiloBoton e;
    e.icono = UiShape::Cross;
    e.fondo = kPanel;
    Button* cerrar = Boton(&borde->transform(), "Cerrar", {1.0f, 1.0f}, {76.0f, 76.0f}, {-18.0f, -18.0f}, "", e);
    rt->gameObject()->SetActive(false);
    return {rt->gameObject(), borde, cerrar};
}

// Fills the controller's dialog pointers, so it must run before the screen is switched on. The
// canvas is an object of its own, not a child of the screen, and its listeners hold the controller
// by plain pointer.
void ConstruirDialogos(ControlNivelesUsuario* c, glm::ivec2 ventana) {
    auto* raiz = GameObject::Create("MisNivelesDialogos");
    raiz->SetActive(false);
    CanvasDeMenu(raiz, 60, ventana);  // above the menu and its currency bar, below the pop-ups
    Transform* T = &raiz->transform();
    {  // The shade takes every press around the dialog and closes it.
        auto* rt = Lleno(T, "Sombra");
        auto* sombra = Imagen(rt, UiShape::None, kSombra, true);
        auto* b = rt->gameObject()->AddComponent<Button>();
        b->targetGraphic = sombra;
        // A shade that covers the screen should not shrink when pressed, and keyboard or
        // controller focus should pass it by.
        b->pressedScale = 1.0f;
        b->navigable = false;
        b->onClick.AddListener([c] { c->CerrarPopUps(); });
    }
    EstiloBoton fila;
    fila.fondo = kBotonFila;
    fila.tamTexto = 36.0f;
    EstiloBoton principal;
    principal.fondo = kBotonJugar;
    principal.tamTexto = 36.0f;

    {  // The author's name.
        Dialogo d = Marco(T, "PopUpCrearAutor", {600.0f, 470.0f}, Etiqueta("mylevels_author_title", "Your author name"));
        auto* p = d.raiz->AddComponent<PopUpCrearAutor>();
        p->campo = CampoDeTexto(&d.panel->transform(), "Nombre", {0.5f, 1.0f}, {500.0f, 84.0f}, {0.0f, -130.0f});
        p->campo->characterLimit = NivelesDelJugador::kLargoMaximoDeNombre;
        // The field's own placeholder is shared with the dialog, which blanks it while the field
        // has the focus.
        p->placeholder = p->campo->placeholder;
        p->errorText = Texto(Rect(&d.panel->transform(), "Error", {0.5f, 1.0f}, {500.0f, 70.0f}, {0.0f, -226.0f}), "",
                             30.0f, TextAnchor::MiddleCenter, kPeligro);
        p->errorText->wrap = true;
        p->aceptar = Boton(&d.panel->transform(), "Aceptar", {0.5f, 0.0f}, {280.0f, kAltoBoton}, {0.0f, 34.0f},
                           Etiqueta("mylevels_ok", "OK"), principal);
        p->primerFoco = p->campo;
        d.cerrar->onClick.AddListener([c] { c->CerrarPopUps(); });
        c->popUpAutor = p;
    }
    {  // The song.
        // One page of buttons is made once; PopUpCrearCancion::Pagina refills them for the page
        // shown.
        constexpr int n = PopUpCrearCancion::kPorPagina;
        Dialogo d = Marco(T, "PopUpCrearCancion", {600.0f, 850.0f}, Etiqueta("mylevels_choose_song", "Choose a song"));
        auto* p = d.raiz->AddComponent<PopUpCrearCancion>();
        for (int k = 0; k < n; ++k) {
            Text* t = nullptr;
            Button* b = Boton(&d.panel->transform(), "Cancion", {0.5f, 1.0f}, {520.0f, 86.0f},
                              {0.0f, -128.0f - static_cast<float>(k) * 98.0f}, " ", fila, &t);
            // Button and label go in together, since Pagina uses the same index for both lists.
            p->botones.push_back(b);
            p->textos.push_back(t);
        }
        Paginador(&d.panel->transform(), {0.5f, 0.0f}, 30.0f, &p->anterior, &p->siguiente, &p->textoPagina);
        p->primerFoco = p->botones.front();
        d.cerrar->onClick.AddListener([c] { c->CerrarPopUps(); });
        c->popUpCancion = p;
    }
    {  // The rail count.
        Dialogo d = Marco(T, "PopUpCrearRieles", {600.0f, 380.0f}, Etiqueta("mylevels_choose_rails", "How many rails?"));
        auto* p = d.raiz->AddComponent<PopUpCrearRieles>();
        // Both limits are included: from 2 to 6, for example, makes 5 buttons.
        const int cuantos = NivelesDelJugador::kRielesMaximo - NivelesDelJugador::kRielesMinimo + 1;
        EstiloBoton e = fila;
        e.tamTexto = 44.0f;
        for (int k = 0; k < cuantos; ++k) {
            // Centres the row: with 5 buttons x runs from -208 to 208 in steps of 104, leaving 12
            // units between buttons 92 wide.
            const float x = (static_cast<float>(k) - static_cast<float>(cuantos - 1) * 0.5f) * 104.0f;
            // The order matters: the controller takes button k to mean kRielesMinimo + k rails.
            p->botones.push_back(Boton(&d.panel->transform(), "Rieles", {0.5f, 0.5f}, {92.0f, 92.0f}, {x, -40.0f},
                                       std::to_string(NivelesDelJugador::kRielesMinimo + k), e));
        }
        // The game's usual count has the focus first.
        const int porDefecto = LevelData::CantidadDeRielesPorDefecto() - NivelesDelJugador::kRielesMinimo;
        // The clamp keeps the index valid even if the default count lies outside the range
        // offered.
        p->primerFoco = p->botones[static_cast<std::size_t>(std::clamp(porDefecto, 0, cuantos - 1))];
        d.cerrar->onClick.AddListener([c] { c->CerrarPopUps(); });
        c->popUpRieles = p;
    }
    c->contenedorPopUps = raiz;
}

}  // namespace

// Makes an empty row at the top of the list. BotonDeNivelDeUsuario::levelData fills it and
// ControlNivelesUsuario::Colocar moves it down to its place.
BotonDeNivelDeUsuario* NuevaFilaDeNivel(Transform* lista, float alto) {
    auto* rt = Rect(lista, "BotonDeNivelDeUsuario", {0.5f, 1.0f}, {kAnchoFila, alto});
    auto* go = rt->gameObject();
    auto* b = go->AddComponent<BotonDeNivelDeUsuario>();
    Imagen(rt, UiShape::RoundedPanel, kPanelClaro)->borderScale = 1.2f;
    Transform* T = &rt->transform();

    b->tituloRenderer = CampoDeTexto(T, "Nombre", {0.0f, 1.0f}, {410.0f, 60.0f}, {14.0f, -12.0f}, 34.0f);
    b->tituloRenderer->characterLimit = NivelesDelJugador::kLargoMaximoDeNombre;
    b->tituloRenderer->textComponent->bestFit = true;  // a long name shrinks rather than running out of its box
    b->placeholderRenderer = b->tituloRenderer->placeholder;
    b->cantRielesRenderer =
        Texto(Rect(T, "Rieles", {1.0f, 1.0f}, {140.0f, 44.0f}, {-92.0f, -20.0f}), "", 30.0f, TextAnchor::MiddleRight);
    b->subdataRenderer = Texto(Rect(T, "Autor", {0.0f, 1.0f}, {620.0f, 34.0f}, {26.0f, -76.0f}), "", 28.0f,
                               TextAnchor::MiddleLeft, kTextoSuave);
    // Lies over the place of the title and the author line; levelData shows either this text or
    // those, so it starts hidden.
    b->danadoRenderer = Texto(Rect(T, "Danado", {0.0f, 1.0f}, {540.0f, 96.0f}, {26.0f, -14.0f}), "", 30.0f,
                              TextAnchor::MiddleLeft);
    b->danadoRenderer->wrap = true;
    b->danadoRenderer->gameObject()->SetActive(false);

    // The actions along the bottom: play, edit, share as link, share as file (widths for the longest label of
    // either language: "Compartir" is the widest); delete in the top right corner.
    constexpr float kAlto = 60.0f, kHueco = 12.0f;
    float x = 16.0f;
    EstiloBoton e;
    e.fondo = kBotonFila;
    e.tamTexto = 28.0f;
    // Places buttons from left to right by moving x on, so the order of the calls is the order on
    // screen. They start at 16, 144, 290 and 488, and the last ends at 638 of the row's 660.
    auto boton = [&](const char* nombre, float ancho, std::string_view etiqueta, const EstiloBoton& estilo, Text** t) {
        Button* btn = Boton(T, nombre, {0.0f, 0.0f}, {ancho, kAlto}, {x, 12.0f}, etiqueta, estilo, t);
        x += ancho + kHueco;
        return btn;
    };
    EstiloBoton jugar = e;
    jugar.fondo = kBotonJugar;
    b->botonJugar = boton("Jugar", 116.0f, " ", jugar, &b->textoJugar);
    b->botonEditar = boton("Editar", 134.0f, " ", e, &b->textoEditar);
    b->botonCompartir = boton("Compartir", 186.0f, " ", e, &b->textoCompartir);
    b->botonArchivo = boton("Archivo", 150.0f, " ", e, &b->textoArchivo);
    EstiloBoton borrar = e;
    borrar.fondo = kBotonBorrar;
    borrar.icono = UiShape::Cross;
    // Anchored to the other corner, so it does not go through the helper and leaves x alone. It is
    // the one button a damaged row keeps.
    b->botonBorrar = Boton(T, "Borrar", {1.0f, 1.0f}, {66.0f, 58.0f}, {-14.0f, -13.0f}, "", borrar);
    return b;
}

ControlNivelesUsuario* ConstruirMisNiveles(Transform* pantalla, float arriba, float abajo, glm::ivec2 ventana) {
    constexpr int kFilas = ControlNivelesUsuario::kPorPagina;
    constexpr float kSeparacion = 14.0f;
    const float yLista = -(arriba + kAltoCabecera + 18.0f);
    // The list gets what the top and bottom pieces leave of 1280 units. With arriba 100 and abajo
    // 120 it starts at -206 and is 1280 - 206 - 218 = 856 high; four rows with three gaps of 14
    // would then be 203.5 each.
    const float altoLista = 1280.0f - (arriba + kAltoCabecera + 18.0f) - (abajo + 12.0f + kAltoPaginas + 14.0f);
    const float alto = (altoLista - kSeparacion * static_cast<float>(kFilas - 1)) / static_cast<float>(kFilas);

    // Built switched off, so the screen wakes with every piece in place.
    auto* raiz = Lleno(pantalla, "MisNiveles");
    raiz->gameObject()->SetActive(false);
    // From here on the pieces become children of the inactive root, not of the menu screen passed
    // in.
    pantalla = &raiz->transform();
    auto* c = raiz->gameObject()->AddComponent<ControlNivelesUsuario>();
    // Colocar steps by altoFila plus separacion, so this must be the height the factory below
    // gives its rows.
    c->altoFila = alto;
    c->separacion = kSeparacion;
    EstiloBoton crear;
    crear.fondo = kBotonJugar;
    crear.tamTexto = 34.0f;
    c->crearNivel = Boton(pantalla, "CrearNivel", {0.5f, 1.0f}, {330.0f, kAltoCabecera}, {-172.0f, -arriba}, " ", crear,
                          &c->textoCrear);
    EstiloBoton pegar = crear;
    pegar.fondo = kBotonFila;
    c->pegarEnlace = Boton(pantalla, "PegarEnlace", {0.5f, 1.0f}, {330.0f, kAltoCabecera}, {172.0f, -arriba}, " ", pegar,
                           &c->textoPegar);

    auto* lista = Arriba(pantalla, "Lista", {kAnchoFila, altoLista}, {0.0f, yLista});
    c->lista = &lista->transform();
    // The height is captured by value because the controller keeps this function and calls it
    // after the builder has returned.
    c->crearFila = [alto](Transform* padre) { return NuevaFilaDeNivel(padre, alto); };
    c->textoVacio = Texto(Rect(&lista->transform(), "SinNiveles", {0.5f, 0.5f}, {600.0f, 200.0f}), "", 34.0f,
                          TextAnchor::MiddleCenter, kTextoSuave);
    c->textoVacio->wrap = true;
    Paginador(pantalla, {0.5f, 0.0f}, abajo + 12.0f, &c->anterior, &c->siguiente, &c->textoPagina);
    ConstruirDialogos(c, ventana);
    // Wakes the controller, which adds its listeners and loads the levels; pointers set later than
    // this would miss that.
    raiz->gameObject()->SetActive(true);
    return c;
}

}  // namespace rieles
