/*
 * Opens, closes and animates the scene's pop-ups, keeping one open at a time. An opening runs in
 * two halves: Prepare finds the pop-up, closes whatever is open and starts the animation, then the
 * caller fills in texts and actions, and Opened shows it and moves the focus inside. _popUpOpened
 * covers a whole chain of pop-ups, so the shade and the remembered focus survive a change from one
 * to another and are released only when the last one closes. Update advances the animation and
 * answers the back button.
 */
#include "menus/popups/PopupsManager.h"
#include "menus/popups/PopupMusica.h"

#include "engine/anim/Ease.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Focus.h"
#include "menus/calibracion/PopupCalibracion.h"
#include "services/LanguageManager.h"
#include "services/audio/AudioManager.h"

#include <algorithm>
#include <utility>

namespace rieles {
namespace {

void Sonar(AudioId id) {
    if (AudioManager* a = AudioManager::Instance()) a->PlaySound(id);
}

// Awake gives each of these states the same length, so Animate can read the progress of an opening
// as 0 to 1 whichever trigger started it.
constexpr const char* kTriggers[] = {PopupsManager::kTriggerOptions, PopupsManager::kTriggerGeneral,
                                     PopupsManager::ANIMATION_COINS_GEMS, PopupsManager::kTriggerSinBoton,
                                     PopupsManager::kTriggerConfirm, PopupsManager::kTriggerShop,
                                     PopupsManager::kTriggerLogin};

}  // namespace

// --- The pop-ups ---------------------------------------------------------------------------------------------

void PopupBase::OpenPopup() {
    isOpened = true;
    gameObject()->SetActive(true);
}

void PopupBase::ClosePopup() {
    // Closing twice is harmless: the second call finds the pop-up already closed.
    if (!isOpened) return;
    isOpened = false;
    gameObject()->SetActive(false);
}

void PopupMessage::ClosePopup() {
    // Noted before the base call clears isOpened. The stored action is dropped in any case but
    // runs only if the message really was open, and it runs after the message counts as closed, so
    // an action that opens another pop-up does not find this one in the way.
    const bool wasOpen = isOpened;
    Sonar(AudioId::SettingsButton);
    PopupBase::ClosePopup();
    // Taken out first: the action may open another message, which stores an action of its own.
    if (auto action = std::exchange(doSomething, nullptr); wasOpen && action) action();
}

void PopupConfirm::OnConfirmation() {
    Sonar(AudioId::SettingsButton);
    // The action runs while the confirmation is still open; the close that follows applies to
    // whichever pop-up is open by then.
    if (confirme) confirme();
    if (PopupsManager* m = PopupsManager::Instance()) m->CloseLastPopUp();
}

void PopupConfirm::OnDenegate() {
    Sonar(AudioId::SettingsButton);
    if (denegate) denegate();
    if (PopupsManager* m = PopupsManager::Instance()) m->CloseLastPopUp();
}

void PopupShop::GoToShop() {
    Sonar(AudioId::SettingsButton);
    PopupsManager* m = PopupsManager::Instance();
    // The shop handler belongs to the manager and may be empty; the pop-up is closed either way.
    if (m && m->alIrAlShop) m->alIrAlShop();
    if (m) m->CloseLastPopUp();
}

// --- The manager ---------------------------------------------------------------------------------------------

void PopupsManager::Awake() {
    dictionary_.clear();
    for (const PopupData& d : _popups) {
        // Entries without a pop-up never enter dictionary_, which is why LastOpen can use its
        // pointers unchecked.
        if (!d.popup) continue;
        const bool repetido = std::any_of(dictionary_.begin(), dictionary_.end(),
                                          [&](const PopupData& e) { return e.myName == d.myName; });
        if (repetido) {
            Log::Warning("pop-ups: kind {} is registered twice; the first one is used", static_cast<int>(d.myName));
            continue;
        }
        dictionary_.push_back(d);
    }
    for (const char* t : kTriggers) _anim.SetStateLength(t, kDuracionApertura);
    if (_closePopUpImage) _closePopUpImage->gameObject()->SetActive(_popUpOpened);
    Popups::Install(this);
}

void PopupsManager::OnDestroy() {
    // Removed only if it is still the installed one, so a manager that took over in the meantime
    // stays in place.
    if (&Popups::Instance() == this) Popups::Install(nullptr);
}

PopupBase* PopupsManager::Get(PopupName name) const {
    for (const PopupData& d : dictionary_)
        if (d.myName == name) return d.popup;
    return nullptr;
}

// Searches from the last registered pop-up back, not by time of opening; with one open at a time
// the order makes no difference.
PopupBase* PopupsManager::LastOpen() const {
    for (auto it = dictionary_.rbegin(); it != dictionary_.rend(); ++it)
        if (it->popup->isOpened) return it->popup;
    return nullptr;
}

void PopupsManager::SetPopUpOpened(bool opened) {
    _popUpOpened = opened;
    if (_closePopUpImage) _closePopUpImage->gameObject()->SetActive(opened);
    // Opening stops here, so the shade keeps the darkness it has reached. The rest belongs to the
    // end of a chain: the shade starts from zero next time, and scope and focus go back to what
    // they were before the first pop-up.
    if (opened) return;
    sombraAlfa_ = 0.0f;
    if (focoGuardado_) {
        focoGuardado_ = false;
        GameObject* ambito = ambitoAnterior_.Get();
        UiFocus::SetScope(ambito ? &ambito->transform() : nullptr);
        UiFocus::Set(static_cast<Selectable*>(focoAnterior_.Get()));
    }
}

// Looks the pop-up up before touching anything, so a kind the scene lacks leaves the open one as
// it was. The closes here ignore canClose and leave _popUpOpened set, which keeps the shade and
// the saved focus through the change.
PopupBase* PopupsManager::Prepare(PopupName name, const char* trigger, bool setOpened) {
    PopupBase* p = Get(name);
    if (!p) {
        Log::Warning("pop-ups: this scene has no pop-up of kind {}", static_cast<int>(name));
        return nullptr;
    }
    // Close what is open. A close action may open another pop-up: that one is closed too, so at most one
    // stays open (each close takes its action, so this ends).
    for (std::size_t guard = 0; guard <= 2 * dictionary_.size(); ++guard) {
        PopupBase* open = LastOpen();
        if (!open) break;
        open->ClosePopup();
    }
    _anim.SetTrigger(trigger);
    _anim.Play(trigger);
    if (setOpened) SetPopUpOpened(true);
    return p;
}

void PopupsManager::Opened(PopupBase* p) {
    // Saved for the first pop-up of a chain only. Going from the options to the rail keys would
    // otherwise save a control inside the options, which is closed by then.
    if (!focoGuardado_) {
        focoGuardado_ = true;
        Transform* ambito = UiFocus::Scope();
        ambitoAnterior_ = ambito ? ambito->gameObject()->ref() : nullptr;
        Selectable* foco = UiFocus::Current();
        focoAnterior_ = foco ? foco->ref() : nullptr;
    }
    p->OpenPopup();
    // The focus stays inside the open pop-up, on its main control.
    UiFocus::SetScope(&p->transform());
    UiFocus::Set(p->primerFoco);
    animado_ = p->ref();
    // Applied at once, so the pop-up does not appear at full size before the next Update.
    Animate();
}

void PopupsManager::OpenPopUpOptions() {
    if (PopupBase* p = Prepare(PopupName::OPTIONS, kTriggerOptions, true)) Opened(p);
}

void PopupsManager::OpenPopUpMusic() {
    if (PopupBase* p = Prepare(PopupName::MUSIC, kTriggerOptions, true)) Opened(p);
}

void PopupsManager::OpenPopUpCalibration(ModoDeCalibracion modo) {
    PopupBase* p = Prepare(PopupName::CALIBRATION, kTriggerOptions, true);
    if (!p) return;
    // The mode is set before Opened, so the pop-up already has it when its OpenPopup runs.
    if (auto* c = dynamic_cast<PopupCalibracion*>(p)) c->SetModo(modo);
    Opened(p);
}

void PopupsManager::OpenPopUpKeys() {
    if (PopupBase* p = Prepare(PopupName::KEYS, kTriggerOptions, true)) Opened(p);
}

void PopupsManager::OpenPopUpMessage(const std::string& text, std::function<void()> _doSomething, bool _canClose,
                                     const std::string& anim) {
    PopupBase* base = Get(PopupName::MESSAGE);
    if (!base) {
        Log::Warning("pop-ups: this scene has no message pop-up (\"{}\")", text);
        // With no message to close, the action runs straight away, so a caller waiting for it
        // still goes on.
        if (_doSomething) _doSomething();
        return;
    }
    // A message opening always decides whether pop-ups may close; the open one may be closed first
    // whatever the last message said.
    canClose = true;
    // A message that cannot be closed always uses the trigger without a button, even when anim is
    // given; otherwise an empty anim means the general one.
    const std::string trigger = _canClose ? (anim.empty() ? std::string(kTriggerGeneral) : anim) : kTriggerSinBoton;
    PopupBase* p = Prepare(PopupName::MESSAGE, trigger.c_str(), true);
    // Set after Prepare, because the action of a message closed there may open another one and
    // change canClose.
    canClose = _canClose;
    auto* m = dynamic_cast<PopupMessage*>(p);
    if (m) {
        if (m->menuText) m->menuText->SetText(text);
        // Stored only after Prepare. If this same pop-up was already open, Prepare has closed it
        // and run its old action; stored earlier, the new action would have run at that point
        // instead.
        m->doSomething = _doSomething ? std::move(_doSomething) : [] {};
        if (m->botonCerrar) m->botonCerrar->SetActive(_canClose);
    }
    Opened(p);
}

void PopupsManager::OpenPopUpConfirm(const std::string& text, std::function<void()> confirme,
                                     std::function<void()> denegate) {
    PopupBase* p = Prepare(PopupName::CONFIRMATION, kTriggerConfirm, true);
    if (!p) return;
    if (auto* c = dynamic_cast<PopupConfirm*>(p)) {
        if (c->menuText) c->menuText->SetText(text);
        c->confirme = std::move(confirme);
        c->denegate = std::move(denegate);
    }
    Opened(p);
}

// Any currency other than Oro or Gemas gets the text for both. The two translations are joined
// with nothing in between.
std::string PopupsManager::TextoShop(CurrencyType currency) {
    const char* key = currency == CurrencyType::Oro     ? "shop_not_gold"
                      : currency == CurrencyType::Gemas ? "shop_not_gems"
                                                        : "shop_not_gold_gems";
    return LanguageManager::Trad(key) + LanguageManager::Trad("shop_more");
}

void PopupsManager::OpenPopUpShop(CurrencyType currency) {
    PopupBase* p = Prepare(PopupName::SHOP, kTriggerShop, true);
    if (!p) return;
    if (auto* s = dynamic_cast<PopupShop*>(p); s && s->menuText) s->menuText->SetText(TextoShop(currency));
    Opened(p);
}

void PopupsManager::OpenPopupLogin(PopupLogin::Accion whatToOppen) {
    // Opened from another pop-up: the open flag is already set.
    PopupBase* p = Prepare(PopupName::LOGIN, kTriggerLogin, false);
    if (!p) return;
    if (auto* l = dynamic_cast<PopupLogin*>(p)) l->SetAccion(whatToOppen);
    Opened(p);
}

void PopupsManager::CloseLastPopUp() {
    // A message that must not be closed blocks this path entirely, the back button included.
    if (!canClose) return;
    PopupBase* open = LastOpen();
    if (!open) return;
    open->ClosePopup();
    // A close action that opened another pop-up keeps the flag (and the shade).
    if (!LastOpen()) SetPopUpOpened(false);
}

void PopupsManager::Update() {
    // Unscaled time lets pop-ups open at normal speed while the game's time is stopped.
    _anim.Update(Time::UnscaledDeltaTime());
    if (UiFocus::BackPressed() && _popUpOpened) CloseLastPopUp();
    // The music pop-up receives dropped files whether or not it is open; this check asks only for
    // the switch and for files.
    if (musicaAlSoltar && !Input::DroppedFiles().empty())
        if (auto* musica = Get<PopupMusica>(PopupName::MUSIC)) musica->Soltar(Input::DroppedFiles());
    Animate();
}

// The opening: the panel grows from a little smaller (a reward message from half its size, bouncing), the
// pop-up fades in, and the shade darkens over the same time.
void PopupsManager::Animate() {
    auto* p = static_cast<PopupBase*>(animado_.Get());
    const AnimatorStateInfo& st = _anim.CurrentState();
    // Clamped because a finished state may report more than 1, which would push the curves past
    // their end.
    const float t = std::clamp(st.normalizedTime, 0.0f, 1.0f);
    if (p && p->isOpened) {
        RectTransform* rt = p->panel ? p->panel : p->GetComponent<RectTransform>();
        // Stays at 1 for a message without a button, which only fades in. The options trigger
        // starts at 0.92, a reward at 0.5 and the others at 0.85.
        float escala = 1.0f;
        if (st.name == ANIMATION_COINS_GEMS) escala = 0.5f + 0.5f * EaseValue(Ease::OutBack, t);
        else if (st.name == kTriggerOptions) escala = 0.92f + 0.08f * EaseValue(Ease::OutCubic, t);
        else if (st.name != kTriggerSinBoton) escala = 0.85f + 0.15f * EaseValue(Ease::OutBack, t);
        if (rt) rt->scale = {escala, escala};
        // The fade runs faster than the growth: t × 1.6 reaches 1 at t = 0.625, so the pop-up is
        // opaque before it has finished growing.
        if (auto* g = p->GetComponent<CanvasGroup>()) g->alpha = EaseValue(Ease::OutQuad, std::min(1.0f, t * 1.6f));
    }
    if (_closePopUpImage && _popUpOpened) {
        // Taking the maximum keeps the shade from lightening when a second pop-up restarts t at 0.
        // At its darkest its alpha is 0.62.
        sombraAlfa_ = std::max(sombraAlfa_, EaseValue(Ease::OutQuad, t));
        _closePopUpImage->color.a = 0.62f * sombraAlfa_;
    }
}

}  // namespace rieles
