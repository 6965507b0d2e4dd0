/*
 * Offers a chain of free gifts, each earned by watching a rewarded advertisement. The gifts come
 * from freegifts.json or a built-in chain, ConstruirCosasGratis makes a button for each, and
 * UICosasGratis asks CosasGratisManager every frame which ones are open. A press runs OnButton,
 * then OnReward once the video is earned, which pays before it opens a message; closing that
 * message leads to SetActiveNext, which moves the manager on. Buttons and the manager's rewards
 * are matched by index alone, so the list given to the builder must follow the manager's order.
 */
#include "menus/UICosasGratis.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "menus/HojaDeMenus.h"
#include "menus/popups/PopupsManager.h"
#include "services/LanguageManager.h"
#include "services/ads/AdManager.h"
#include "sharing/LinkAnalyticsManager.h"
#include "wardrobe/CosasGratisManager.h"
#include "wardrobe/CurrencyFX.h"
#include "wardrobe/MngCurrency.h"

#include <nlohmann/json.hpp>

namespace rieles {
namespace {

using namespace menus;

// Without a PopupsManager the text is dropped and alCerrar runs before this returns, so callers
// must cope with both timings. An empty alCerrar is allowed, as OnFail and OnCancel pass; it is
// tested first because calling an empty std::function throws.
void Mensaje(const std::string& texto, std::function<void()> alCerrar, const char* trigger) {
    if (PopupsManager* p = PopupsManager::Instance()) {
        p->OpenPopUpMessage(texto, std::move(alCerrar), true, trigger);
    } else if (alCerrar) {
        alCerrar();  // no pop-ups in this scene: the chain still moves on
    }
}

// Gold is also the answer when both amounts are zero: (150, 3) gives OroGemas, (0, 5) gives Gemas,
// (0, 0) gives Oro.
CurrencyType Tipo(int oro, int gemas) {
    if (oro > 0 && gemas > 0) return CurrencyType::OroGemas;
    return gemas > 0 ? CurrencyType::Gemas : CurrencyType::Oro;
}

// With the pivot in the middle, the builder below can work out its positions as centres of
// rectangles.
RectTransform* Centrado(Transform* padre, std::string nombre, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset = {0, 0}) {
    auto* rt = Rect(padre, std::move(nombre), anchor, size, offset);
    rt->pivot = {0.5f, 0.5f};
    return rt;
}

}  // namespace

CadenaDeRegalos CadenaDesdeJson(const std::string& texto) {
    CadenaDeRegalos c;
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so fails the next test.
    const auto j = nlohmann::json::parse(texto, nullptr, false);
    if (!j.is_object() || !j.contains("gifts") || !j["gifts"].is_array()) return {};
    // Reads an integer held within 0 and max: a missing key, a fraction such as 2.5 or a string
    // counts as 0, -5 becomes 0, and 2500000 gold becomes 1000000.
    auto entero = [](const nlohmann::json& o, const char* k, int max) {
        if (!o.contains(k) || !o[k].is_number_integer()) return 0;
        const auto v = o[k].get<long long>();
        return static_cast<int>(v < 0 ? 0 : (v > max ? max : v));
    };
    for (const auto& g : j["gifts"]) {
        if (!g.is_object()) continue;
        RegaloGratis r{entero(g, "gold", 1000000), entero(g, "gems", 100000), g.value("adBlock", false)};
        // A gift with neither currency is dropped even if it has adBlock, and the gifts after it
        // move up one index.
        if (r.oro > 0 || r.gemas > 0) c.regalos.push_back(r);
    }
    // Hours that are missing, zero or negative leave the default of 4; the upper bound is a week,
    // 168.
    if (const int h = entero(j, "hours", 24 * 7); h > 0) c.horas = h;
    return c;
}

CadenaDeRegalos CargarCadenaDeRegalos() {
    std::string error;
    CadenaDeRegalos c;
    if (auto texto = Files::ReadFile(Paths::AssetsDir() / "freegifts.json", &error)) c = CadenaDesdeJson(*texto);
    // A file that was read but holds no usable gift ends here too. The hours are replaced along
    // with the gifts, since a file with an empty list and 12 hours would otherwise leave horas at
    // 12 for the built-in chain.
    if (c.regalos.empty()) {
        Log::Warning("freegifts.json missing or unreadable ({}): the built-in chain is used", error);
        c.regalos = {{100, 0, false}, {0, 5, false}, {150, 3, true}};
        c.horas = 4;
    }
    return c;
}

// ---------------------------------------------------------------------------------------------- gift button

void BotonDeReward::Start() {
    idioma_ = LanguageManager::onChangeLanguage.Subscribe([this] { ChangeText(); });
    // The builder creates both captions empty, so they need this first fill as well as the one on
    // each language change.
    ChangeText();
}

void BotonDeReward::ChangeText() {
    if (textBloqueado) textBloqueado->SetText(Etiqueta("shop_blocked", "Locked"));
    if (textObtener) textObtener->SetText(Etiqueta("shop_get", "Get"));
}

// Acts only on a change, so the call made every frame does not set the same objects and colours
// again.
void BotonDeReward::UpdateState(bool state) {
    if (active && !state) SetDeactivate();
    else if (!active && state) SetActive();
}

void BotonDeReward::SetActive() {
    active = true;
    if (contActivo) contActivo->SetActive(true);
    if (contInactivo) contInactivo->SetActive(false);
    if (flechita) flechita->color = spFlechitaOn;
    if (grupo) grupo->alpha = 1.0f;
}

void BotonDeReward::SetDeactivate() {
    active = false;
    if (contActivo) contActivo->SetActive(false);
    if (contInactivo) contInactivo->SetActive(true);
    if (flechita) flechita->color = spFlechitaOff;
    if (grupo) grupo->alpha = alphaValue;
}

void BotonDeReward::OnButton() {
    // A locked row still receives presses, because SetDeactivate changes only its looks and this
    // flag.
    if (!active) return;
    AdManager* ads = AdManager::Instance();
    if (!ads) {
        OnFail();
        return;
    }
    // The advertisement's callbacks run on the main loop, but possibly after this button is gone (the scene
    // changed while the card showed): then the gift is still paid out and the chain moves on, once.
    const Ref<Component> ref = this->ref();
    // Copied now because the callback cannot read them from a button that has been destroyed.
    const int oro = rewardOro, gemas = rewardGemas;
    const bool adBlock = AdBlock;
    ads->ShowVideoReward(
        [ref, oro, gemas, adBlock] {
            // Returning here keeps the two payments apart: a living button pays in OnReward, and
            // the lines below pay only for one that is gone, with no message, so the chain moves
            // on directly.
            if (auto* b = static_cast<BotonDeReward*>(ref.Get())) return b->OnReward();
            MngCurrency::AddMonedas(oro);
            MngCurrency::AddGemas(gemas);
            if (adBlock)
                if (AdManager* a = AdManager::Instance()) a->SetTimeToShow(kSinAnuncios);
            if (auto* m = CosasGratisManager::Instance()) m->SetActiveNext();
        },
        [ref] { if (auto* b = static_cast<BotonDeReward*>(ref.Get())) b->OnFail(); },
        [ref] { if (auto* b = static_cast<BotonDeReward*>(ref.Get())) b->OnCancel(); });
}

void BotonDeReward::OnFail() {
    Mensaje(LanguageManager::Trad("shop_no_video"), {}, PopupsManager::kTriggerGeneral);
}

void BotonDeReward::OnCancel() {
    Mensaje(LanguageManager::Trad("shop_video_before"), {}, PopupsManager::kTriggerGeneral);
}

// Pays the gift and reports it. The currency type picks the analytics value, the message and the
// coin effect together, so a new kind of gift has to be handled in Tipo and in this switch.
void BotonDeReward::OnReward() {
    const CurrencyType tipo = Tipo(rewardOro, rewardGemas);
    std::string valor, texto;
    const std::string oro = std::to_string(rewardOro), gemas = std::to_string(rewardGemas);
    switch (tipo) {
        case CurrencyType::OroGemas:
            valor = AdBlock ? "Oro_Gemas_NoAds" : "Oro_Gemas";
            texto = LanguageManager::Trad("shop_got") + " " + oro + " " + LanguageManager::Trad("shop_of_gold") + "\n" +
                    LanguageManager::Trad("and") + " " + gemas + " " + LanguageManager::Trad("shop_gems");
            break;
        case CurrencyType::Gemas:
            valor = "Gemas";
            texto = LanguageManager::Trad("shop_got") + " " + gemas + " " + LanguageManager::Trad("shop_gems");
            break;
        default:
            valor = "Oro";
            texto = LanguageManager::Trad("shop_got") + " " + oro + " " + LanguageManager::Trad("shop_of_gold") + "!";
            break;
    }
    LinkAnalyticsManager::AddEventWithParameters("CosasGratis", {{"GratisValue", valor}});
    if (AdBlock)
        if (AdManager* a = AdManager::Instance()) a->SetTimeToShow(kSinAnuncios);
    // The balances change (and are saved) before the message tells the player they were given.
    MngCurrency::AddMonedas(rewardOro);
    MngCurrency::AddGemas(rewardGemas);
    // The message may be closed after the button is destroyed; the reference then gives null and
    // the callback does nothing.
    const Ref<Component> ref = this->ref();
    Mensaje(texto, [ref] { if (auto* b = static_cast<BotonDeReward*>(ref.Get())) b->SetActiveNext(); },
            PopupsManager::ANIMATION_COINS_GEMS);
    if (CurrencyFXManager* fx = CurrencyFXManager::Instance()) {
        fx->currentCurrency = tipo;
        fx->DoEffect();
    }
    SetDeactivate();
}

// An ordinary gift moves the chain on at once. The AdBlock gift first opens a second message about
// the pause in advertisements, and the chain moves only when that one is closed too, through
// SetActiveNextAdBlock.
void BotonDeReward::SetActiveNext() {
    if (!AdBlock) {
        if (uiCosasGratis) uiCosasGratis->SetActiveNext();
        return;
    }
    const Ref<Component> ref = this->ref();
    Mensaje(LanguageManager::Trad("shop_noads"),
            [ref] { if (auto* b = static_cast<BotonDeReward*>(ref.Get())) b->SetActiveNextAdBlock(); },
            PopupsManager::ANIMATION_COINS_GEMS);
}

void BotonDeReward::SetActiveNextAdBlock() {
    if (uiCosasGratis) uiCosasGratis->SetActiveNext();
}

// ------------------------------------------------------------------------------------------------- gift row

void UICosasGratis::Start() {
    // Calls SetDeactivate directly because active starts false: UpdateState(false) would see no
    // change and leave both state panels showing.
    for (BotonDeReward* b : rewards) b->SetDeactivate();
    UpdateThings();
}

void UICosasGratis::SetActiveNext() {
    if (auto* m = CosasGratisManager::Instance()) m->SetActiveNext();
    // Refreshes now instead of waiting for the next Update, so the buttons match the manager as
    // soon as this returns.
    UpdateThings();
}

void UICosasGratis::UpdateThings() {
    auto* m = CosasGratisManager::Instance();
    // A button without a matching entry, or a scene without the manager, counts as locked.
    for (std::size_t i = 0; i < rewards.size(); ++i)
        rewards[i]->UpdateState(m && i < m->rewards.size() && m->rewards[i]);
    if (restartText) restartText->SetText(m ? m->GetTimeLeft() : std::string());
}

void CofreCosasGratis::Update() {
    auto* m = CosasGratisManager::Instance();
    // An empty time left means that no waiting period runs. The manager is tested first, so
    // without one the chest stays hidden.
    if (cofre) cofre->SetActive(m && m->GetTimeLeft().empty());
}

// ---------------------------------------------------------------------------------------------------- build

UICosasGratis* ConstruirCosasGratis(Transform* pantalla, const std::vector<RegaloGratis>& regalos) {
    constexpr float kArriba = 104.0f + 24.0f;  // under the currency bar
    auto* raiz = NewUiObject("CosasGratis", pantalla);
    raiz->Stretch();
    auto* ui = raiz->gameObject()->AddComponent<UICosasGratis>();

    // The title left of the chest, clear of it in every language (a longer one shrinks).
    auto* titulo = Centrado(&raiz->transform(), "Titulo", {0.5f, 1.0f}, {480.0f, 80.0f}, {-50.0f, -kArriba - 40.0f});
    TextoTraducido(titulo, "shop_free_title", "Free gifts", 56.0f);
    auto* cofre = Centrado(&raiz->transform(), "Cofre", {0.5f, 1.0f}, {84.0f, 84.0f}, {250.0f, -kArriba - 40.0f});
    Imagen(cofre, UiShape::Chest, kAviso);
    // The component goes on the root, not on the chest, so that it is not switched off with the
    // object it hides and can show it again.
    raiz->gameObject()->AddComponent<CofreCosasGratis>()->cofre = cofre->gameObject();

    constexpr float kAltoCarta = 176.0f, kPaso = 200.0f;
    // Centre of the first card: -128 - 120 - 88 = -336. The next ones follow at -536 and -736,
    // with 24 units between cards (200 - 176).
    const float primera = -kArriba - 120.0f - kAltoCarta * 0.5f;
    for (std::size_t i = 0; i < regalos.size(); ++i) {
        const RegaloGratis& r = regalos[i];
        const float y = primera - kPaso * static_cast<float>(i);
        auto* rt = Centrado(&raiz->transform(), "Regalo_" + std::to_string(i), {0.5f, 1.0f}, {640.0f, kAltoCarta}, {0.0f, y});
        auto* go = rt->gameObject();
        auto* b = go->AddComponent<BotonDeReward>();
        b->rewardOro = r.oro;
        b->rewardGemas = r.gemas;
        b->AdBlock = r.adBlock;
        b->uiCosasGratis = ui;
        b->grupo = go->AddComponent<CanvasGroup>();
        // The background takes the presses for the whole card and is the graphic the button acts
        // on.
        auto* fondo = Imagen(Lleno(&rt->transform(), "Fondo"), UiShape::RoundedPanel, kPanelClaro, true);
        fondo->borderScale = 1.2f;
        auto* boton = go->AddComponent<Button>();
        boton->targetGraphic = fondo;
        boton->onClick.AddListener([b] { b->OnButton(); });

        // The arrow on the left (lit while the gift can be taken), then what the gift gives, a line per currency.
        auto* flecha = Rect(&rt->transform(), "Flechita", {0.0f, 0.5f}, {40.0f, 40.0f}, {24.0f, 0.0f});
        flecha->pivot = {0.0f, 0.5f};
        // Starts in the locked colour to agree with active, which is false until the manager opens
        // the gift.
        b->flechita = Imagen(flecha, UiShape::Play, b->spFlechitaOff);
        struct Linea {
            UiShape icono;
            std::string antes, clave, respaldo;
        };
        std::vector<Linea> lineas;
        if (r.oro > 0) lineas.push_back({UiShape::Coin, std::to_string(r.oro) + " ", "shop_of_gold", "gold"});
        if (r.gemas > 0) lineas.push_back({UiShape::Gem, std::to_string(r.gemas) + " ", "shop_gems", "gems"});
        if (r.adBlock) lineas.push_back({UiShape::Clock, "", "shop_free_noads", "10 min without ads"});
        const float alto = 46.0f;
        // Centres the block of lines on the card: three lines sit at 46, 0 and -46, a single one
        // at 0.
        const float y0 = alto * 0.5f * static_cast<float>(lineas.size() - 1);
        for (std::size_t k = 0; k < lineas.size(); ++k) {
            const float yy = y0 - alto * static_cast<float>(k);
            auto* irt = Rect(&rt->transform(), "Icono", {0.0f, 0.5f}, {38.0f, 38.0f}, {84.0f, yy});
            irt->pivot = {0.0f, 0.5f};
            Imagen(irt, lineas[k].icono, lineas[k].icono == UiShape::Gem ? Color{0.45f, 0.85f, 1.0f, 1.0f} : kAviso);
            auto* trt = Rect(&rt->transform(), "Texto", {0.0f, 0.5f}, {268.0f, alto}, {132.0f, yy});
            trt->pivot = {0.0f, 0.5f};
            TextoTraducido(trt, lineas[k].clave, lineas[k].respaldo, 32.0f, TextAnchor::MiddleLeft, kTexto, lineas[k].antes);
        }
        // The state on the right: "Get", or a lock and "Locked".
        auto* act = Rect(&rt->transform(), "Activo", {1.0f, 0.5f}, {216.0f, 72.0f}, {-20.0f, 0.0f});
        act->pivot = {1.0f, 0.5f};
        Imagen(act, UiShape::RoundedPanel, kAcento)->borderScale = 0.8f;
        b->textObtener = Texto(Lleno(&act->transform(), "Texto", 8.0f), "", 32.0f, TextAnchor::MiddleCenter,
                               {0.04f, 0.10f, 0.05f, 1.0f});
        b->textObtener->shadow = false;
        b->contActivo = act->gameObject();
        // Occupies the same place as Activo; SetActive and SetDeactivate show one and hide the
        // other.
        auto* inact = Rect(&rt->transform(), "Inactivo", {1.0f, 0.5f}, {216.0f, 72.0f}, {-20.0f, 0.0f});
        inact->pivot = {1.0f, 0.5f};
        Imagen(inact, UiShape::RoundedPanel, kPanel)->borderScale = 0.8f;
        auto* lock = Rect(&inact->transform(), "Candado", {0.0f, 0.5f}, {30.0f, 30.0f}, {12.0f, 0.0f});
        lock->pivot = {0.0f, 0.5f};
        Imagen(lock, UiShape::Lock, kTextoSuave);
        auto* lt = Rect(&inact->transform(), "Texto", {0.0f, 0.5f}, {164.0f, 56.0f}, {46.0f, 0.0f});
        lt->pivot = {0.0f, 0.5f};
        b->textBloqueado = Texto(lt, "", 28.0f, TextAnchor::MiddleCenter, kTextoSuave);
        b->contInactivo = inact->gameObject();
        ui->rewards.push_back(b);
    }
    // Goes below the last card whatever the number of gifts. With three it is -336 - 600 + 88 - 20
    // = -868; the last card ends at -824 and the caption, 56 tall, begins at -840.
    const float yTexto = primera - kPaso * static_cast<float>(regalos.size()) + kAltoCarta * 0.5f - 20.0f;
    auto* crt = Centrado(&raiz->transform(), "Reinicio", {0.5f, 1.0f}, {640.0f, 56.0f}, {0.0f, yTexto});
    ui->restartText = Texto(crt, "", 32.0f, TextAnchor::MiddleCenter, kTextoSuave);
    return ui;
}

}  // namespace rieles
