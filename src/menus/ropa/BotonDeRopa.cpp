/*
 * Keeps one wardrobe button in step with the garment it shows and carries out its tap. Setting a
 * garment, a change of the worn garment and a purchase all write the owned and worn flags and the
 * price type into the animator's parameters; LateUpdate reads them back each frame to choose rows,
 * icon, badge and colour, while the texts are written at once. The flags must be set before
 * CalcularPrecioYTipo and UpdateTextoPrecio run, because both read them. A tap goes through
 * ComprarEquiparPrenda, which wears an owned garment directly or asks first; a yes leads to
 * ComprarRopa, and from there to payment or to DineroInsuficiente.
 */
#include "menus/ropa/BotonDeRopa.h"

#include "engine/core/Time.h"
#include "menus/popups/PopupsManager.h"
#include "menus/ropa/VueloDeCompra.h"
#include "services/LanguageManager.h"
#include "services/audio/AudioManager.h"
#include "sharing/LinkAnalyticsManager.h"
#include "wardrobe/PersonajeVosk.h"

#include <algorithm>

namespace rieles {
namespace {

constexpr Color kColorDeNada{0.80f, 0.80f, 0.88f, 0.9f};  // the sign on the card of wearing nothing

void Sonido(AudioId id) {
    if (AudioManager* a = AudioManager::Instance()) a->PlaySound(id);
}

void Copiar(Text* sombra, const Text* texto) {
    if (sombra && texto) sombra->SetText(texto->text());
}

void Poner(Text* t, Text* sombra, const std::string& s) {
    if (t) t->SetText(s);
    if (sombra) sombra->SetText(s);
}

// Compares by ID, not by pointer, so two objects that describe the same garment match. With
// nothing worn in the category the answer is false.
bool EsLaPuesta(const RopaData& r) {
    const auto puesta = MngSkin::PrendaActual(r.categoria);
    return puesta && puesta->ID() == r.ID();
}

}  // namespace

// A balance equal to the price is enough. For a price of 500 gold and 20 gems, balances of 600 and
// 5 give Gemas, 100 and 5 give OroGemas, and 500 and 20 give Gratis, which here means that nothing
// is short.
CurrencyType QueFalta(int32_t precioMonedas, int32_t precioGemas, int32_t monedas, int32_t gemas) {
    const bool faltaOro = monedas < precioMonedas;
    const bool faltanGemas = gemas < precioGemas;
    if (faltaOro && faltanGemas) return CurrencyType::OroGemas;
    if (faltaOro) return CurrencyType::Oro;
    if (faltanGemas) return CurrencyType::Gemas;
    return CurrencyType::Gratis;
}

// --- Animator parameters ---------------------------------------------------------------------------------------

BotonDeRopa::Estado BotonDeRopa::EstadoActual() const {
    return conAnimator ? static_cast<Estado>(animator.GetInteger(intEstado)) : Estado::Oculto;
}

// Ignored while the button has no garment, so an empty button keeps the state it had; the price
// type's setter follows the same rule, the worn and owned setters do not.
void BotonDeRopa::EstadoActual(Estado e) {
    if (conAnimator && ropa_) animator.SetInteger(intEstado, static_cast<int>(e));
}

CurrencyType BotonDeRopa::TipoDePrecioActual() const {
    return conAnimator ? static_cast<CurrencyType>(animator.GetInteger(intTipoDePrecio)) : CurrencyType::Oro;
}

void BotonDeRopa::TipoDePrecioActual(CurrencyType t) {
    if (conAnimator && ropa_) animator.SetInteger(intTipoDePrecio, static_cast<int>(t));
}

bool BotonDeRopa::Equipada() const { return conAnimator && animator.GetBool(boolEquipado); }

void BotonDeRopa::Equipada(bool v) {
    if (conAnimator) animator.SetBool(boolEquipado, v);
}

bool BotonDeRopa::Adquirida() const { return conAnimator && animator.GetBool(boolAdquirido); }

void BotonDeRopa::Adquirida(bool v) {
    if (conAnimator) animator.SetBool(boolAdquirido, v);
}

// --- The garment shown -----------------------------------------------------------------------------------------

void BotonDeRopa::Ropa(const std::shared_ptr<RopaData>& v) {
    // The same garment is skipped only while the owned flag shown still agrees with the data, so
    // setting it again after it became owned elsewhere refreshes the button. A null garment is
    // stored, but the texts and picture stay as they were.
    if (v == ropa_ && (!v || Adquirida() == v->Adquirida())) return;
    ropa_ = v;
    if (!ropa_) return;
    Equipada(EsLaPuesta(*ropa_));
    Adquirida(ropa_->Adquirida());
    CalcularPrecioYTipo();
    if (iconoRopa) {
        // Wearing nothing in a category (no glasses) shows the sign for nothing: a preview of the bare
        // head would show only the hair.
        const bool nada = ropa_->mesh.empty();
        std::shared_ptr<Texture> t;
        if (!nada && !ropa_->vistaPrevia.empty())
            t = cargarVistaPrevia ? cargarVistaPrevia(ropa_->vistaPrevia) : RecursosPersonaje::Get().Textura(ropa_->vistaPrevia);
        iconoRopa->sprite = t;
        iconoRopa->shape = nada ? UiShape::NoneSign : UiShape::None;
        iconoRopa->color = nada ? kColorDeNada : Colors::White;
        // With no picture and no sign to draw, the image is switched off.
        iconoRopa->SetEnabled(t != nullptr || nada);
    }
    ChangeText();
}

void BotonDeRopa::CalcularPrecioYTipo() {
    if (!ropa_) return;
    const RopaData& r = *ropa_;
    CurrencyType tipo = r.precioMonedas > 0 && r.precioGemas > 0 ? CurrencyType::OroGemas
                        : r.precioMonedas > 0                   ? CurrencyType::Oro
                        : r.precioGemas > 0                     ? CurrencyType::Gemas
                                                                : CurrencyType::Gratis;
    // Only a single-currency price goes into the main label. A price of 500 gold gives "500"; 500
    // gold with 20 gems leaves this empty, and the two separate labels below take "500" and "20".
    precioStr = tipo == CurrencyType::Oro     ? std::to_string(r.precioMonedas)
                : tipo == CurrencyType::Gemas ? std::to_string(r.precioGemas)
                                              : std::string();
    // Not being on sale overrides whatever prices the garment has: the price type changes and the
    // label text becomes a word.
    if (!r.disponible) {
        tipo = CurrencyType::NoDisponible;
        precioStr = LanguageManager::Trad(r.esPremio ? "collection_prize" : "rankings_soon");
    }
    TipoDePrecioActual(tipo);
    // Adquirida() here is the animator's flag, so callers update it first; otherwise a garment
    // just bought would keep its two price texts.
    if (Adquirida() || tipo != CurrencyType::OroGemas) {
        for (Text* t : {precioCRenderer, sombraPrecioCRenderer, precioGRenderer, sombraPrecioGRenderer})
            if (t) t->SetText("");
    } else {
        Poner(precioCRenderer, sombraPrecioCRenderer, std::to_string(r.precioMonedas));
        Poner(precioGRenderer, sombraPrecioGRenderer, std::to_string(r.precioGemas));
    }
}

void BotonDeRopa::ChangeText() {
    if (!ropa_) return;
    // This label is a translated word, so it has to be looked up again after a language change; a
    // numeric price stays valid.
    if (!ropa_->disponible) precioStr = LanguageManager::Trad(ropa_->esPremio ? "collection_prize" : "rankings_soon");
    if (nombreRenderer) nombreRenderer->SetText(LanguageManager::Trad(ropa_->identificadorUnico));
    Copiar(sombraNombreRenderer, nombreRenderer);
    UpdateTextoPrecio();
}

void BotonDeRopa::UpdateTextoPrecio() {
    if (!precioRenderer) return;
    // Worn wins over owned, and owned over the price, so an owned garment that is no longer on
    // sale still offers to be worn.
    precioRenderer->SetText(Equipada()    ? LanguageManager::Trad("collection_equipped")
                            : Adquirida() ? LanguageManager::Trad("collection_equip")
                                          : precioStr);
    Copiar(sombraPrecioRenderer, precioRenderer);
}

// The garment passed in is not used: the button checks its own garment against what is worn now,
// which also clears the flag on the one just taken off.
void BotonDeRopa::AlCambiarRopa(const std::shared_ptr<RopaData>&) {
    if (!ropa_) return;
    Equipada(EsLaPuesta(*ropa_));
    // A worn garment counts as owned while it is worn, even if its data does not say so.
    Adquirida(ropa_->Adquirida() || Equipada());
    CalcularPrecioYTipo();
    UpdateTextoPrecio();
}

// --- Wearing and buying ----------------------------------------------------------------------------------------

void BotonDeRopa::ComprarEquiparPrenda() {
    // A garment that is not on sale reacts to the tap only if it is already owned, as a prize
    // already won would be.
    if (!ropa_ || (!ropa_->disponible && !ropa_->Adquirida())) return;
    if (ropa_->Adquirida()) {
        // Chosen before CambiarRopa below, since it depends on whether the garment was already
        // worn at the tap.
        Sonido(EsLaPuesta(*ropa_) ? AudioId::EquiparRopaYaEquipada : AudioId::EquiparRopa);
        LinkAnalyticsManager::AddEventWithParameters(LinkAnalyticsManager::ROPA_EQUIPADA,
                                                     {{"RopaValue", ropa_->identificadorUnico}});
        if (conAnimator) animator.SetTrigger("equip");
        if (equipParticles) {
            equipParticles->SetActive(false);
            equipParticles->SetActive(true);
        }
        MngSkin::CambiarRopa(ropa_, true, true);
        Equipada(true);
        UpdateTextoPrecio();
        return;
    }
    Sonido(AudioId::SettingsButton);
    PopupsManager* p = PopupsManager::Instance();
    if (!p) return;
    // The answer arrives later, when the button may be gone, so the callback keeps a Ref and does
    // nothing if it yields null.
    const Ref<Component> ref = this->ref();
    p->OpenPopUpConfirm(
        LanguageManager::Trad("collection_wish"),
        [ref] {
            if (auto* b = static_cast<BotonDeRopa*>(ref.Get())) b->ComprarRopa();
        },
        [] {});
}

// The garment and balances are read after the wait, not before it, so if the money has become
// enough by then no shop pop-up opens.
Routine BotonDeRopa::TiendaMasTarde() {
    co_await WaitForSecondsRealtime{kRetardoTienda};
    DineroInsuficiente();
}

void BotonDeRopa::ComprarRopa() {
    if (!ropa_) return;
    // A reference of its own keeps every later step on the same garment, even if ropa_ is replaced
    // during one of the calls.
    const std::shared_ptr<RopaData> r = ropa_;
    // Both prices are checked together before either is taken, so a purchase that falls short in
    // one currency costs nothing in the other.
    if (!MngCurrency::CanBuy(r->precioMonedas, r->precioGemas)) {
        // After the confirmation has closed, so that its closing does not close the shop pop-up too.
        if (!StartRoutine(TiendaMasTarde())) DineroInsuficiente();
        return;
    }
    Sonido(AudioId::EquiparRopa);
    if (VueloDeCompra* v = VueloDeCompra::Instance()) v->Volar(r->precioMonedas, r->precioGemas, Rect());
    if (r->precioMonedas > 0) MngCurrency::RestMonedas(r->precioMonedas);
    if (r->precioGemas > 0) MngCurrency::RestGemas(r->precioGemas);
    // The garment is stored as owned before anything shows it worn: a crash in between never leaves a worn
    // garment that the save does not own.
    r->Adquirida(true);
    MngSkin::CambiarRopa(r, true, true);
    LinkAnalyticsManager::AddEventWithParameters(LinkAnalyticsManager::ROPA_COMPRADA, {{"RopaValue", r->identificadorUnico}});
    LinkAnalyticsManager::AddEventWithParameters(LinkAnalyticsManager::ROPA_EQUIPADA, {{"RopaValue", r->identificadorUnico}});
    // The data was marked as owned above; this sets the animator's flag, which the price and label
    // updates below read.
    Adquirida(true);
    Equipada(true);
    CalcularPrecioYTipo();
    UpdateTextoPrecio();
    if (equipParticles) {
        equipParticles->SetActive(false);
        equipParticles->SetActive(true);
    }
}

void BotonDeRopa::DineroInsuficiente() {
    if (!ropa_) return;
    const CurrencyType falta = QueFalta(ropa_->precioMonedas, ropa_->precioGemas, MngCurrency::Monedas(), MngCurrency::Gemas());
    if (falta == CurrencyType::Gratis) return;
    if (PopupsManager* p = PopupsManager::Instance()) p->OpenPopUpShop(falta);
}

// --- Lifecycle and look ----------------------------------------------------------------------------------------

void BotonDeRopa::Awake() {
    cambioRopa_ = MngSkin::AlCambiarRopa.Subscribe([this](std::shared_ptr<RopaData> r) { AlCambiarRopa(r); });
    cambioIdioma_ = LanguageManager::onChangeLanguage.Subscribe([this] { ChangeText(); });
}

void BotonDeRopa::OnDestroy() {
    // Both handlers capture this, so the subscriptions must end with the button.
    cambioRopa_.Reset();
    cambioIdioma_.Reset();
}

void BotonDeRopa::LateUpdate() {
    // The animator controller of the button: the state's look, the price row for the price type, the badge
    // of the worn garment; the hidden state switches the Button off once it has faded out.
    const Estado e = EstadoActual();
    const float alfa = SeguirAspecto(e);
    if (boton) {
        // The small threshold counts a nearly finished fade as done: a hidden button at 0.4 keeps
        // its Button enabled, one at 0.01 or less loses it.
        const bool activo = e != Estado::Oculto || alfa > 0.01f;
        if (boton->enabled() != activo) boton->SetEnabled(activo);
    }
    const CurrencyType tipo = TipoDePrecioActual();
    const bool propia = Adquirida() || Equipada();
    const bool doble = !propia && tipo == CurrencyType::OroGemas;
    if (filaDoble && filaDoble->ActiveSelf() != doble) filaDoble->SetActive(doble);
    // The single row must be the opposite of the double one, so finding it equal to doble means it
    // has to be switched.
    if (filaPrecio && filaPrecio->ActiveSelf() == doble) filaPrecio->SetActive(!doble);
    if (iconoPrecio) {
        // Free, unavailable and double prices get no icon here; the double row has icons of its
        // own.
        const bool conIcono = !propia && (tipo == CurrencyType::Oro || tipo == CurrencyType::Gemas);
        iconoPrecio->SetEnabled(conIcono);
        if (conIcono) {
            iconoPrecio->shape = tipo == CurrencyType::Oro ? UiShape::Coin : UiShape::Gem;
            iconoPrecio->color = tipo == CurrencyType::Oro ? Color{1.0f, 0.78f, 0.30f, 1.0f} : Color{0.45f, 0.85f, 1.0f, 1.0f};
        }
    }
    if (insigniaEquipada && insigniaEquipada->ActiveSelf() != Equipada()) insigniaEquipada->SetActive(Equipada());
    // Follows the same precedence as the label's text: worn, then owned, then the price type, with
    // gold as the fallback colour.
    if (precioRenderer)
        precioRenderer->color = Equipada() ? Color{0.36f, 0.88f, 0.42f, 1.0f}
                                : propia  ? Color{1.0f, 1.0f, 1.0f, 1.0f}
                                : tipo == CurrencyType::NoDisponible ? Color{0.80f, 0.80f, 0.88f, 1.0f}
                                : tipo == CurrencyType::Gemas        ? Color{0.45f, 0.85f, 1.0f, 1.0f}
                                                                     : Color{1.0f, 0.78f, 0.30f, 1.0f};
}

}  // namespace rieles
