/*
 * Builds the menu's pop-up layer in code: one manager object, the shade behind the pop-ups, and a
 * framed panel with its controls for each pop-up. The small builders at the top make the shared
 * pieces (frame, title, body text, close button); ConstruirPopups then fills the pointers of each
 * pop-up component, wires its buttons and registers it in the manager's _popups under its
 * PopupName. The manager's object stays inactive during all this and is switched on at the end, so
 * the list is complete when it wakes. Listeners hold plain pointers to the manager or their
 * pop-up, and closing goes through the manager's CloseLastPopUp.
 */
#include "menus/popups/ConstruirPopups.h"

#include "menus/HojaDeMenus.h"
#include "menus/popups/PopupMusica.h"
#include "menus/popups/PopupOptions.h"
#include "menus/popups/PopupTeclas.h"
#include "progress/BackendManager.h"

#ifndef RIELES_VERSION
// Fallback for a build that defines no version; the value ends up in the options pop-up's version
// field.
#define RIELES_VERSION "0"
#endif

namespace rieles {
namespace {

using namespace menus;

// What Marco hands back: raiz is the object that receives the pop-up's component and is switched
// on and off, panel is the framed rectangle its controls go under. Neither pointer owns anything.
struct Armazon {
    GameObject* raiz;
    RectTransform* panel;
};

// A pop-up's object (over the whole canvas, inactive, fading as a group) with its framed panel.
Armazon Marco(Transform* padre, const char* nombre, glm::vec2 tam) {
    // The root covers the whole canvas while the visible frame is a child of it, so the
    // CanvasGroup on the root fades the frame and everything in it together.
    auto* root = Lleno(padre, nombre);
    root->gameObject()->AddComponent<CanvasGroup>();
    auto* borde = Rect(&root->transform(), "Panel", {0.5f, 0.5f}, tam);
    Imagen(borde, UiShape::RoundedPanel, kPanelBorde, true)->borderScale = 1.4f;
    // The lighter fill sits 4 units inside the border's rectangle, which leaves the border colour
    // showing as a thin rim. It is the panel's first child, and the controls added later come
    // after it.
    auto* fondo = Lleno(&borde->transform(), "Fondo", 4.0f);
    Imagen(fondo, UiShape::RoundedPanel, kPanelClaro)->borderScale = 1.3f;
    // Switched off before the caller adds the pop-up's component, so that component does not wake
    // while its pointers are still being filled in.
    root->gameObject()->SetActive(false);
    return {root->gameObject(), borde};
}

// Adds a centred title, 26 units below the panel's top edge and 84 high. It therefore ends at 110,
// just above the help line that Ayuda places at 112; moving one means checking the other.
Text* Titulo(RectTransform* panel, std::string_view s) {
    // As wide as keeps it clear of the close button in the top right corner (76 units, 18 in), both sides alike.
    auto* rt = Rect(&panel->transform(), "Titulo", {0.5f, 1.0f}, {panel->sizeDelta.x - 2.0f * (18.0f + 76.0f + 16.0f), 84.0f},
                    {0.0f, -26.0f});
    return Texto(rt, s, 48.0f);
}

// Adds wrapped text that stretches with the panel, leaving arriba units free above, abajo below
// and 40 at either side. With 44 and 160 in a panel 460 high, the text is 460 - 204 = 256 high.
Text* Cuerpo(RectTransform* panel, float arriba, float abajo) {
    auto* rt = Lleno(&panel->transform(), "Texto");
    rt->sizeDelta = {-80.0f, -(arriba + abajo)};
    // Unequal margins move the centre by half their difference: 44 above and 160 below give +58,
    // so the text runs from 186 above the panel's centre to 70 below it. Without this shift both
    // margins would be 102.
    rt->anchoredPosition = {0.0f, (abajo - arriba) * 0.5f};
    Text* t = Texto(rt, "", 36.0f);
    t->lineSpacing = 1.1f;
    t->wrap = true;
    return t;
}

// The round close button in the panel's top right corner.
Button* Cerrar(RectTransform* panel, PopupsManager* m) {
    // The button asks the manager to close, exactly as a press on the shade does, so both ways out
    // follow the same path and the pop-up itself needs no closing code here.
    EstiloBoton e;
    e.icono = UiShape::Cross;
    e.fondo = kPanel;
    Button* b = Boton(&panel->transform(), "Cerrar", {1.0f, 1.0f}, {76.0f, 76.0f}, {-18.0f, -18.0f}, "", e);
    b->onClick.AddListener([m] { m->CloseLastPopUp(); });
    return b;
}

// A pop-up of kind C in its frame, with its title and the close button.
template <class C>
C* ConTitulo(Transform* padre, const char* nombre, glm::vec2 tam, PopupsManager* m) {
    // C needs panel and titleText members. The caller still has to set primerFoco and push the
    // result into _popups; this function does neither.
    const Armazon a = Marco(padre, nombre, tam);
    auto* p = a.raiz->AddComponent<C>();
    p->panel = a.panel;
    p->titleText = Titulo(a.panel, "");
    Cerrar(a.panel, m);
    return p;
}

// A soft, wrapped line of help under a pop-up's title.
Text* Ayuda(Transform* panel, float ancho, float alto, TextAnchor alineado) {
    // The offset is fixed at 112 below the panel's top, so the caller's alto decides where the
    // next control may start: 110 ends at 222, 76 ends at 188.
    auto* rt = Rect(panel, "Ayuda", {0.5f, 1.0f}, {ancho, alto}, {0.0f, -112.0f});
    Text* t = Texto(rt, "", kTextoMinimo, alineado, kTextoSuave);
    t->wrap = true;
    return t;
}

}  // namespace

// Makes a square gear button of side lado and puts the BtnSettings component on the button's own
// object. No click listener is added here.
BtnSettings* ConstruirBtnSettings(Transform* padre, glm::vec2 anchor, glm::vec2 offset, float lado) {
    EstiloBoton e;
    e.icono = UiShape::Gear;
    Button* b = Boton(padre, "BtnSettings", anchor, {lado, lado}, offset, "", e);
    return b->gameObject()->AddComponent<BtnSettings>();
}

// Creates a new manager with its pop-ups and returns it awake. The order matters: object inactive,
// shade, pop-ups, canvas, and only then active. From the options it reads just the sorting order
// and the screen.
PopupsManager* ConstruirPopups(const OpcionesPopups& o) {
    auto* go = GameObject::Create("PopupsManager");
    go->SetActive(false);  // the manager wakes once its pop-ups are registered
    Transform* T = &go->transform();
    auto* m = go->AddComponent<PopupsManager>();

    {  // The shade: dims the scene, takes every press and closes the pop-up when pressed.
        // Created before the pop-ups so that it comes first among the manager's children and lies
        // behind their panels.
        auto* rt = Lleno(T, "Sombra");
        m->_closePopUpImage = Imagen(rt, UiShape::None, kSombra, true);
        auto* b = rt->gameObject()->AddComponent<Button>();
        // A button that shrinks when pressed would pull the shade's edges in from the borders of
        // the screen, so the pressed size is kept at full.
        b->pressedScale = 1.0f;
        // Keeps keyboard navigation from landing on the shade, which has nothing to show as
        // focused.
        b->navigable = false;
        b->onClick.AddListener([m] { m->CloseLastPopUp(); });
        rt->gameObject()->SetActive(false);
    }

    {  // Options: name, sound, quality, language, event log, the two offsets, the rail keys and the store page,
       // the account and the version, top to bottom.
        const Armazon a = Marco(T, "PopupOptions", {640.0f, 1230.0f});
        auto* p = a.raiz->AddComponent<PopupOptions>();
        p->panel = a.panel;
        p->version = RIELES_VERSION;
        Transform* P = &a.panel->transform();
        p->titleText = Titulo(a.panel, "");
        Cerrar(a.panel, m);
        // Rows are 560 wide in a panel of 640, which leaves 40 at either side. The vertical
        // offsets below are measured down from the panel's top and set by hand, so a taller row
        // means moving what follows it.
        const float ancho = 560.0f, alto = 84.0f;
        // Builds one icon row and connects its action. Boton has to write the label pointer
        // through texto before it returns, because the next step uses it to align the label left.
        // Rows are 84 high and 90 apart, so 6 units separate them.
        auto fila = [&](const char* nombre, float y, UiShape icono, Text** texto, auto accion) {
            EstiloBoton e;
            e.icono = icono;
            Button* b = Boton(P, nombre, {0.5f, 1.0f}, {ancho, alto}, {0.0f, y}, " ", e, texto);
            (*texto)->alignment = TextAnchor::MiddleLeft;
            b->onClick.AddListener(accion);
            return b;
        };
        // A left-aligned line of text, small and soft unless told otherwise. The author caption
        // shows the fit: it starts at 118, is 40 high, and the name field begins at 158.
        auto etiqueta = [&](const char* nombre, float y, float altura = 40.0f, float tam = kTextoMinimo, Color c = kTextoSuave) {
            auto* rt = Rect(P, nombre, {0.5f, 1.0f}, {ancho, altura}, {0.0f, y});
            return Texto(rt, "", tam, TextAnchor::MiddleLeft, c);
        };
        p->authorText = etiqueta("EtiquetaAutor", -118.0f);
        p->inputText = CampoDeTexto(P, "NombreAutor", {0.5f, 1.0f}, {ancho, alto}, {0.0f, -158.0f});
        // The same Text object as the field's own placeholder, not a second one, so a change
        // through either pointer shows in the field.
        p->placeHolderText = p->inputText->placeholder;
        Button* sonido = fila("Sonido", -256.0f, UiShape::Speaker, &p->soundButtonText, [p] { p->ToggleSounds(); });
        fila("Calidad", -346.0f, UiShape::Star, &p->qualityButtonText, [p] { p->ToggleQuality(); });
        fila("Idioma", -436.0f, UiShape::Globe, &p->languageButtonText, [p] { p->ToggleLanguage(); });
        fila("RegistroDeEventos", -526.0f, UiShape::Tick, &p->eventLogButtonText, [p] { p->ToggleEventLog(); });
        // Each offset: its name and what it does, then − value + and Calibrate on one line.
        auto desfase = [&](const char* nombre, float y, PopupOptions::FilaDeDesfase& f, ModoDeCalibracion cual) {
            // One offset block takes 144 units: the name at y, the help 34 lower, the controls 72
            // lower and 72 high. The audio block at 622 thus ends at 766, and the visual one
            // starts at 778. The reference f is a member of the pop-up, so the pointers stored in
            // it outlast this call.
            const std::string n = nombre;
            f.nombre = etiqueta((n + "Nombre").c_str(), y, 36.0f, 30.0f, kTexto);
            f.ayuda = etiqueta((n + "Ayuda").c_str(), y - 34.0f, 34.0f);
            auto* rt = Rect(P, n, {0.5f, 1.0f}, {ancho, 72.0f}, {0.0f, y - 72.0f});
            Transform* R = &rt->transform();
            EstiloBoton e;
            e.tamTexto = 40.0f;
            f.menos = Boton(R, n + "Menos", {0.0f, 0.5f}, {84.0f, 72.0f}, {0.0f, 0.0f}, "\u2212", e);
            // Plus starts after minus (84), a gap of 8, the value box (150) and another gap of 8,
            // that is at 250, and ends at 334.
            f.mas = Boton(R, n + "Mas", {0.0f, 0.5f}, {84.0f, 72.0f}, {84.0f + 8.0f + 150.0f + 8.0f, 0.0f}, "+", e);
            auto* vrt = Rect(R, n + "Valor", {0.0f, 0.5f}, {150.0f, 72.0f}, {92.0f, 0.0f});
            Imagen(vrt, UiShape::RoundedPanel, kPanel)->borderScale = 0.75f;
            f.valor = Texto(Lleno(&vrt->transform(), "Texto", 6.0f), "", 32.0f);
            EstiloBoton c;
            c.fondo = {0.22f, 0.30f, 0.52f, 0.96f};
            // Takes what the other three controls leave: 560 - 168 - 150 - 24 = 218. Anchored at
            // the right edge it spans 342 to 560, which is 8 clear of the plus button.
            Button* cal = Boton(R, n + "Calibrar", {1.0f, 0.5f}, {ancho - 2.0f * 84.0f - 150.0f - 3.0f * 8.0f, 72.0f},
                                {0.0f, 0.0f}, " ", c, &f.calibrar);
            // The two pointers are copied to locals so that the listeners can capture them by
            // value; the listeners run long after this lambda's parameters are gone.
            Button* menos = f.menos;
            Button* mas = f.mas;
            // Minus and plus share one handler and differ in the button passed and in the sign.
            menos->onClick.AddListener([p, menos, cual] { p->Pulsado(menos, cual, -1.0); });
            mas->onClick.AddListener([p, mas, cual] { p->Pulsado(mas, cual, 1.0); });
            cal->onClick.AddListener([p, cual] { p->Calibrar(cual); });
        };
        desfase("DesfaseAudio", -622.0f, p->desfaseAudio, ModoDeCalibracion::Audio);
        desfase("DesfaseVisual", -778.0f, p->desfaseVisual, ModoDeCalibracion::Visual);
        {  // The rail keys and the maker's store page, side by side.
            // Two halves with a gap of 16: (560 - 16) / 2 = 272. The login and register buttons
            // use the same width as a literal.
            const float mitad = (ancho - 16.0f) * 0.5f;
            auto* rt = Rect(P, "TeclasYTienda", {0.5f, 1.0f}, {ancho, alto}, {0.0f, -936.0f});
            Button* teclas = Boton(&rt->transform(), "Teclas", {0.0f, 0.5f}, {mitad, alto}, {0.0f, 0.0f}, " ", {},
                                   &p->keysButtonText);
            teclas->onClick.AddListener([p] { p->AbrirTeclas(); });
            EstiloBoton e;
            e.icono = UiShape::Gem;
            e.fondo = {0.22f, 0.30f, 0.52f, 0.96f};
            Button* b = Boton(&rt->transform(), "Tienda", {1.0f, 0.5f}, {mitad, alto}, {0.0f, 0.0f}, " ", e,
                              &p->storeButtonText);
            b->gameObject()->AddComponent<BtnKorvStore>();
        }
        p->accountText = etiqueta("EtiquetaCuenta", -1030.0f);
        {
            // The logged-out and logged-in groups occupy the same place at 1072, so just one of
            // them may be active at a time. The pop-up keeps both objects in order to switch
            // between them.
            auto* rt = Rect(P, "Logueo", {0.5f, 1.0f}, {ancho, alto}, {0.0f, -1072.0f});
            p->logueoThings = rt->gameObject();
            EstiloBoton e;
            Boton(&rt->transform(), "Login", {0.0f, 0.5f}, {272.0f, alto}, {0.0f, 0.0f}, " ", e, &p->logInButtonText)
                ->onClick.AddListener([p] { p->Login(); });
            e.fondo = kAcento;
            Boton(&rt->transform(), "Register", {1.0f, 0.5f}, {272.0f, alto}, {0.0f, 0.0f}, " ", e, &p->registerButtonText)
                ->onClick.AddListener([p] { p->Register(); });
        }
        {
            auto* rt = Rect(P, "Deslogueo", {0.5f, 1.0f}, {ancho, alto}, {0.0f, -1072.0f});
            p->deslogueoThings = rt->gameObject();
            // The connected text (320) and the logout button (224) leave 16 units between them in
            // the row of 560.
            auto* trt = Rect(&rt->transform(), "Conectado", {0.0f, 0.5f}, {320.0f, alto});
            p->textLogeado = Texto(trt, "", kTextoMinimo, TextAnchor::MiddleLeft, kTextoSuave);
            EstiloBoton e;
            e.fondo = kPeligro;
            Boton(&rt->transform(), "Logout", {1.0f, 0.5f}, {224.0f, alto}, {0.0f, 0.0f}, " ", e, &p->logOutButtonText)
                ->onClick.AddListener([p] { p->Logout(); });
            // The logged-in group starts hidden, so the panel begins in its logged-out form.
            rt->gameObject()->SetActive(false);
        }
        {
            // Anchored to the panel's foot, unlike the rows above. It covers 22 to 58 from the
            // bottom, which in a panel of 1230 is 1172 to 1208 from the top, below the account row
            // that ends at 1156.
            auto* rt = Rect(P, "Version", {0.5f, 0.0f}, {ancho, 36.0f}, {0.0f, 22.0f});
            p->versionText = Texto(rt, "", kTextoMinimo, TextAnchor::MiddleCenter, kTextoSuave);
        }
        p->primerFoco = sonido;
        m->_popups.push_back({PopupName::OPTIONS, p});
    }

    {  // Message: the text and a continue button (hidden when the message cannot be closed).
        // This frame gets neither a title nor a corner close button, since some messages must not
        // be closed. The continue button's object is kept in botonCerrar so that it can be hidden
        // for those.
        const Armazon a = Marco(T, "PopupMessage", {620.0f, 460.0f});
        auto* p = a.raiz->AddComponent<PopupMessage>();
        p->panel = a.panel;
        p->menuText = Cuerpo(a.panel, 44.0f, 160.0f);
        EstiloBoton e;
        e.fondo = kAcento;
        e.icono = UiShape::Tick;
        Button* ok = Boton(&a.panel->transform(), "Continuar", {0.5f, 0.0f}, {340.0f, kAltoBoton}, {0.0f, 40.0f},
                           Etiqueta("settings_continue", "Continue"), e);
        ok->onClick.AddListener([m] { m->CloseLastPopUp(); });
        p->botonCerrar = ok->gameObject();
        p->primerFoco = ok;
        m->_popups.push_back({PopupName::MESSAGE, p});
    }

    {  // Confirmation: the question, no on the left, yes on the right.
        const Armazon a = Marco(T, "PopupConfirm", {620.0f, 460.0f});
        auto* p = a.raiz->AddComponent<PopupConfirm>();
        p->panel = a.panel;
        p->menuText = Cuerpo(a.panel, 44.0f, 160.0f);
        EstiloBoton no;
        no.icono = UiShape::Cross;
        no.fondo = kPanel;
        // The two buttons are 250 wide and centred 140 either side of the middle, which leaves 30
        // between them. Their presses go to the pop-up's own handlers rather than straight to the
        // manager, because the answer matters and not just the closing.
        Button* bNo = Boton(&a.panel->transform(), "No", {0.5f, 0.0f}, {250.0f, kAltoBoton}, {-140.0f, 40.0f},
                            Etiqueta("popup_no", "No"), no);
        bNo->onClick.AddListener([p] { p->OnDenegate(); });
        EstiloBoton si;
        si.icono = UiShape::Tick;
        si.fondo = kAcento;
        Button* bSi = Boton(&a.panel->transform(), "Si", {0.5f, 0.0f}, {250.0f, kAltoBoton}, {140.0f, 40.0f},
                            Etiqueta("popup_yes", "Yes"), si);
        bSi->onClick.AddListener([p] { p->OnConfirmation(); });
        p->primerFoco = bSi;
        m->_popups.push_back({PopupName::CONFIRMATION, p});
    }

    {  // Shop: a coin, what is missing and the way to the shop.
        const Armazon a = Marco(T, "PopupShop", {620.0f, 520.0f});
        auto* p = a.raiz->AddComponent<PopupShop>();
        p->panel = a.panel;
        auto* coin = Rect(&a.panel->transform(), "Moneda", {0.5f, 1.0f}, {96.0f, 96.0f}, {0.0f, -36.0f});
        Imagen(coin, UiShape::Coin, kAviso);
        // The coin ends at 36 + 96 = 132, so the text starts at 150, lower than in the message
        // pop-up.
        p->menuText = Cuerpo(a.panel, 150.0f, 160.0f);
        EstiloBoton e;
        e.fondo = kAviso;
        e.icono = UiShape::Coin;
        Button* ir = Boton(&a.panel->transform(), "IrAlShop", {0.5f, 0.0f}, {400.0f, kAltoBoton}, {0.0f, 40.0f},
                           Etiqueta("shop_go", "Go to the shop"), e);
        ir->onClick.AddListener([p] { p->GoToShop(); });
        Cerrar(a.panel, m);
        p->primerFoco = ir;
        m->_popups.push_back({PopupName::SHOP, p});
    }

    {  // Login: the title, the e-mail and password fields and the continue button.
        const Armazon a = Marco(T, "PopupLogin", {620.0f, 560.0f});
        auto* p = a.raiz->AddComponent<PopupLogin>();
        p->panel = a.panel;
        p->titleText = Titulo(a.panel, "");
        Transform* P = &a.panel->transform();
        // The fields run from 150 to 234 and from 256 to 340 below the top, while the button hangs
        // from the panel's foot; changing the panel's height alters just the space between them.
        p->emailField = CampoDeTexto(P, "Email", {0.5f, 1.0f}, {520.0f, 84.0f}, {0.0f, -150.0f});
        p->passwordField = CampoDeTexto(P, "Password", {0.5f, 1.0f}, {520.0f, 84.0f}, {0.0f, -256.0f});
        EstiloBoton e;
        e.fondo = kAcento;
        e.icono = UiShape::Tick;
        Button* ok = Boton(P, "Continuar", {0.5f, 0.0f}, {340.0f, kAltoBoton}, {0.0f, 40.0f},
                           Etiqueta("settings_continue", "Continue"), e, &p->continueText);
        ok->onClick.AddListener([p] { p->OnButton(); });
        Cerrar(a.panel, m);
        p->primerFoco = p->emailField;
        m->_popups.push_back({PopupName::LOGIN, p});
    }
    {  // "Add your music": what to type, the path field, import/cancel, the progress bar, the status and the
       // four difficulties of the imported song.
        const Armazon a = Marco(T, "PopupMusica", {640.0f, 840.0f});
        auto* p = a.raiz->AddComponent<PopupMusica>();
        p->panel = a.panel;
        // Has to match the height the frame is built with. The help, path, import, progress and
        // status pieces are anchored to the top and keep their distance from it at another height,
        // while the play buttons are anchored to the foot and move with it.
        p->altoConJugar = 840.0f;
        p->altoConEstado = 650.0f;  // the status line's foot (610) and a margin
        p->altoSinEstado = 490.0f;  // the import button's foot (446) and a margin
        Transform* P = &a.panel->transform();
        p->titleText = Titulo(a.panel, "");
        Cerrar(a.panel, m);
        const float ancho = 560.0f;
        {
            auto* rt = Rect(P, "Ayuda", {0.5f, 1.0f}, {ancho, 130.0f}, {0.0f, -112.0f});
            p->ayudaText = Texto(rt, "", kTextoMinimo, TextAnchor::MiddleLeft, kTextoSuave);
            p->ayudaText->wrap = true;
        }
        p->rutaField = CampoDeTexto(P, "Ruta", {0.5f, 1.0f}, {ancho, 84.0f}, {0.0f, -250.0f}, 30.0f);
        {
            EstiloBoton e;
            e.fondo = kAcento;
            e.icono = UiShape::Speaker;
            p->botonImportar = Boton(P, "Importar", {0.5f, 1.0f}, {ancho, kAltoBoton}, {0.0f, -350.0f}, " ", e,
                                     &p->botonText);
            p->botonImportar->onClick.AddListener([p] { p->OnBoton(); });

        }
        {
            // The bar is a child of its track, so hiding the track through barraFondo hides both.
            // The bar's image is filled horizontally, which lets progress be shown without
            // resizing its rectangle.
            auto* pista = Rect(P, "Progreso", {0.5f, 1.0f}, {ancho, 20.0f}, {0.0f, -466.0f});
            Imagen(pista, UiShape::RoundedPanel, kPanel)->borderScale = 0.3f;
            p->barra = Imagen(Lleno(&pista->transform(), "Barra", 3.0f), UiShape::None, kAcento);
            p->barra->fill = ImageFill::Horizontal;
            p->barraFondo = pista->gameObject();
        }
        {
            // Aligned to the top so that a short status stays right under the progress bar instead
            // of floating in the middle of its 110 units.
            auto* rt = Rect(P, "Estado", {0.5f, 1.0f}, {ancho, 110.0f}, {0.0f, -500.0f});
            p->estadoText = Texto(rt, "", kTextoMinimo, TextAnchor::UpperLeft, kTexto);
            p->estadoText->wrap = true;
        }
        {
            // Indexed by difficulty, easiest first. There must be at least kDificultades colours,
            // or the loop below reads past the end.
            const Color colores[] = {{0.36f, 0.88f, 0.42f, 1.0f}, {0.22f, 0.72f, 0.96f, 1.0f},
                                     {1.0f, 0.62f, 0.16f, 1.0f}, {1.0f, 0.30f, 0.42f, 1.0f}};
            // two rows of two: easy and normal above, hard and expert below
            const float w = 272.0f, h = 76.0f;
            for (int d = 0; d < PopupMusica::kDificultades; ++d) {
                EstiloBoton e;
                e.fondo = colores[d];
                e.icono = UiShape::Play;
                // Even d goes left and odd d right, at -144 and +144; d below 2 takes the upper
                // row. So d = 1 lands at (144, 124) and d = 2 at (-144, 36). The upper row's top
                // is 200 above the foot, or 640 below the top of the 840 panel, clear of the
                // status that ends at 610.
                const glm::vec2 at{(d % 2 == 0 ? -1.0f : 1.0f) * (w + 16.0f) * 0.5f, d < 2 ? 36.0f + h + 12.0f : 36.0f};
                Button* b = Boton(P, "Jugar" + std::to_string(d), {0.5f, 0.0f}, {w, h}, at, " ", e,
                                  &p->jugarText[static_cast<size_t>(d)]);
                b->onClick.AddListener([p, d] { p->Jugar(d); });
                p->jugar[static_cast<size_t>(d)] = b;
            }
        }
        p->primerFoco = p->rutaField;
        m->_popups.push_back({PopupName::MUSIC, p});
    }
    {  // Calibration: what to do, the beat marker, the tap count, the proposal and the current offset, then
       // retry, cancel and accept.
        auto* p = ConTitulo<PopupCalibracion>(T, "PopupCalibracion", {660.0f, 880.0f}, m);
        Transform* P = &p->panel->transform();
        const float ancho = 580.0f;
        // The text lines form a column from the top: count 508 to 554, result 558 to 682, current
        // offset 688 to 728. The three buttons reach up to 748 in this panel of 880, so little
        // room is left for another line.
        auto texto = [&](const char* nombre, float y, float alto, float tam, Color c) {
            auto* rt = Rect(P, nombre, {0.5f, 1.0f}, {ancho, alto}, {0.0f, y});
            Text* t = Texto(rt, "", tam, TextAnchor::MiddleCenter, c);
            t->wrap = true;
            return t;
        };
        p->ayudaText = Ayuda(P, ancho, 110.0f, TextAnchor::MiddleCenter);
        {
            auto* rt = Rect(P, "Marcador", {0.5f, 1.0f}, {230.0f, 230.0f}, {0.0f, -254.0f});
            p->marcador = Imagen(rt, UiShape::Circle, kPanel);
            // The marker is only something to watch; presses over it pass through to what lies
            // behind.
            p->marcador->raycastTarget = false;
        }
        p->contadorText = texto("Contador", -508.0f, 46.0f, 34.0f, kTexto);
        p->resultadoText = texto("Resultado", -558.0f, 124.0f, 30.0f, kTexto);
        p->actualText = texto("Actual", -688.0f, 40.0f, kTextoMinimo, kTextoSuave);
        // Three equal buttons with two gaps of 12: (580 - 24) / 3 is about 185.3. Offsets of w +
        // 12 either side of the middle one make the row span the full 580.
        const float w = (ancho - 24.0f) / 3.0f;
        EstiloBoton e;
        e.fondo = {0.22f, 0.30f, 0.52f, 0.96f};
        p->repetir = Boton(P, "Repetir", {0.5f, 0.0f}, {w, kAltoBoton}, {-(w + 12.0f), 36.0f}, " ", e, &p->repetirText);
        p->repetir->onClick.AddListener([p] { p->Repetir(); });
        e.fondo = kPanel;
        p->cancelar = Boton(P, "Cancelar", {0.5f, 0.0f}, {w, kAltoBoton}, {0.0f, 36.0f}, " ", e, &p->cancelarText);
        p->cancelar->onClick.AddListener([p] { p->Cancelar(); });
        e.fondo = kAcento;
        p->aceptar = Boton(P, "Aceptar", {0.5f, 0.0f}, {w, kAltoBoton}, {w + 12.0f, 36.0f}, " ", e, &p->aceptarText);
        p->aceptar->onClick.AddListener([p] { p->Aceptar(); });
        p->primerFoco = p->cancelar;
        m->_popups.push_back({PopupName::CALIBRATION, p});
    }
    {  // Rail keys: the rail count, one button per rail, what happened, reset.
        auto* p = ConTitulo<PopupTeclas>(T, "PopupTeclas", {660.0f, 1100.0f}, m);
        Transform* P = &p->panel->transform();
        const float ancho = 580.0f;
        p->ayudaText = Ayuda(P, ancho, 76.0f, TextAnchor::MiddleLeft);
        {
            auto* rt = Rect(P, "Cantidad", {0.5f, 1.0f}, {ancho, 76.0f}, {0.0f, -200.0f});
            auto* lrt = Rect(&rt->transform(), "Etiqueta", {0.0f, 0.5f}, {160.0f, 76.0f});
            p->rielesText = Texto(lrt, "", 32.0f, TextAnchor::MiddleLeft, kTexto);
            for (int n = PopupTeclas::kMinRieles; n <= PopupTeclas::kMaxRieles; ++n) {
                // The count n starts at kMinRieles while the cantidades array starts at 0. The
                // listener is given n, the number of rails, and not the index.
                const int i = n - PopupTeclas::kMinRieles;
                Button* b = Boton(&rt->transform(), "Rieles" + std::to_string(n), {0.0f, 0.5f}, {72.0f, 72.0f},
                                  {170.0f + 80.0f * static_cast<float>(i), 0.0f}, std::to_string(n));
                b->onClick.AddListener([p, n] { p->ElegirRieles(n); });
                p->cantidades[static_cast<std::size_t>(i)] = b;
            }
        }
        // A row is built for the largest rail count, whatever count is chosen later. The object
        // names count from 1, but Esperar and the arrays use r from 0.
        for (int r = 0; r < PopupTeclas::kMaxRieles; ++r) {
            Button* b = Boton(P, "Riel" + std::to_string(r + 1), {0.5f, 1.0f}, {ancho, 80.0f},
                              {0.0f, -292.0f - 90.0f * static_cast<float>(r)}, " ", {},
                              &p->rielText[static_cast<std::size_t>(r)]);
            p->rielText[static_cast<std::size_t>(r)]->alignment = TextAnchor::MiddleLeft;
            b->onClick.AddListener([p, r] { p->Esperar(r); });
            p->rieles[static_cast<std::size_t>(r)] = b;
        }
        {
            auto* rt = Rect(P, "Estado", {0.5f, 1.0f}, {ancho, 110.0f}, {0.0f, -834.0f});
            p->estadoText = Texto(rt, "", kTextoMinimo, TextAnchor::MiddleLeft, kTexto);
            p->estadoText->wrap = true;
        }
        EstiloBoton e;
        e.fondo = kPeligro;
        p->restablecer = Boton(P, "Restablecer", {0.5f, 0.0f}, {ancho, kAltoBoton}, {0.0f, 36.0f}, " ", e,
                               &p->restablecerText);
        p->restablecer->onClick.AddListener([p] { p->Restablecer(); });
        // Read after the loop above, which is what fills rieles.
        p->primerFoco = p->rieles[0];
        m->_popups.push_back({PopupName::KEYS, p});
    }
    // The options pop-up opens again after a failed e-mail login.
    BackendManager::openOptions = [] {
        if (PopupsManager* pm = PopupsManager::Instance()) pm->OpenPopUpOptions();
    };

    // Last, so that it draws after every piece above has had its late update.
    CanvasDeMenu(go, o.sortingOrder, o.pantalla);
    // Has to stay after the last push_back: a pop-up registered later would not be in the list
    // when the manager wakes.
    go->SetActive(true);
    return m;
}

}  // namespace rieles
