#pragma once
// The pop-up windows of a scene: one manager owns one pop-up of each kind (options, message, confirmation,
// shop, login) and opens them for the whole game through its Instance. Opening one closes the one that is
// open, so one pop-up shows at a time; a shade behind them shows exactly while one is open (a press on it
// closes the pop-up, as the back key does); the manager's animator plays the opening animation the caller
// chose, and the keyboard focus stays inside the open pop-up.
//
// A message opened without a close button refuses every close (buttons, shade, back key) until the next
// message is opened: callers replace it with a closable message when their work ends.

#include "engine/anim/Animator.h"
#include "engine/core/Event.h"
#include "engine/scene/SingleInstance.h"
#include "engine/ui/Ui.h"
#include "services/LanguageManager.h"
#include "services/Popups.h"
#include "wardrobe/MngCurrency.h"

#include <functional>
#include <string>
#include <vector>

namespace rieles {

enum class PopupName { OPTIONS = 0, MESSAGE = 1, CONFIRMATION = 2, SHOP = 3, LOGIN = 4, MUSIC = 5, CALIBRATION = 6, KEYS = 7 };

enum class ModoDeCalibracion;  // menus/calibracion/PopupCalibracion.h

// Every pop-up: its object is active exactly while it is open.
class PopupBase : public Component {
public:
    bool isOpened = false;
    // The panel the opening animation scales (null: the object's own rectangle).
    RectTransform* panel = nullptr;
    // The control that has the keyboard focus when the pop-up opens.
    Selectable* primerFoco = nullptr;

    virtual void OpenPopup();
    virtual void ClosePopup();
};

class PopupMessage : public PopupBase {
public:
    Text* menuText = nullptr;
    GameObject* botonCerrar = nullptr;  // hidden for a message that cannot be closed
    std::function<void()> doSomething;   // runs once when the message closes

    void ClosePopup() override;
};

class PopupConfirm : public PopupBase {
public:
    Text* menuText = nullptr;
    std::function<void()> confirme, denegate;

    void OnConfirmation();
    void OnDenegate();
};

class PopupShop : public PopupBase {
public:
    Text* menuText = nullptr;
    void GoToShop();
};

// The account form (REGISTER or LOGIN): e-mail and password fields with placeholders, a title and a continue
// button. The password shows as stars and is kept here only until it is sent. See PopupLogin.cpp.
class PopupLogin : public PopupBase, public IText {
public:
    enum class Accion { REGISTER = 0, LOGIN = 1 };
    static constexpr char32_t kMask = U'*';

    Accion myAction = Accion::LOGIN;
    Text *titleText = nullptr, *continueText = nullptr;
    InputField *emailField = nullptr, *passwordField = nullptr;

    virtual void SetAccion(Accion a);
    // Continue: registers or logs in with what was typed (see PopupLogin.cpp).
    void OnButton();
    void ChangeText() override;
    void OpenPopup() override;
    std::string Email() const;
    std::string Password() const { return U32ToUtf8(password_); }

protected:
    void Awake() override;

private:
    std::u32string password_;  // what the masked field stands for
    Subscription idioma_;
    void Placeholders();
};

struct PopupData {
    PopupName myName;
    PopupBase* popup;
};

class PopupsManager final : public SingleInstance<PopupsManager, Lifetime::Scene>, public IPopups {
public:
    static constexpr const char* ANIMATION_COINS_GEMS = "activar_message_coin";
    static constexpr const char* kTriggerOptions = "activar_bg";
    static constexpr const char* kTriggerGeneral = "activar_message_gral";
    static constexpr const char* kTriggerSinBoton = "activar_message_sin_boton";
    static constexpr const char* kTriggerConfirm = "activar_confirmacion";
    static constexpr const char* kTriggerShop = "activar_shop";
    static constexpr const char* kTriggerLogin = "activar_loggin";
    static constexpr float kDuracionApertura = 0.28f;  // seconds of real time

    // Scene data: the shade and the pop-ups in registry order.
    Image* _closePopUpImage = nullptr;
    std::vector<PopupData> _popups;
    Animator _anim;
    bool canClose = true;
    // What the shop pop-up's button does (the menu shows its shop screen); none: the pop-up only closes.
    std::function<void()> alIrAlShop;
    // Files dropped on the window open "Add your music" and import them (the menu; not during a song).
    bool musicaAlSoltar = false;

    void OpenPopUpOptions();
    void OpenPopUpMessage(const std::string& text, std::function<void()> _doSomething, bool _canClose,
                          const std::string& anim) override;
    void OpenPopUpMessage(const std::string& text) { OpenPopUpMessage(text, {}, true, kTriggerGeneral); }
    void OpenPopUpConfirm(const std::string& text, std::function<void()> confirme, std::function<void()> denegate);
    void OpenPopUpShop(CurrencyType currency);
    void OpenPopupLogin(PopupLogin::Accion whatToOppen);
    // "Add your music" (see PopupMusica).
    void OpenPopUpMusic();
    // The offset calibration in its audio or visual mode (see PopupCalibracion), and the rail keys (PopupTeclas).
    void OpenPopUpCalibration(ModoDeCalibracion modo);
    void OpenPopUpKeys();
    void CloseLastPopUp();

    bool PopUpOpened() const { return _popUpOpened; }
    void SetPopUpOpened(bool opened);

    PopupBase* Get(PopupName name) const;
    template <typename T>
    T* Get(PopupName name) const { return dynamic_cast<T*>(Get(name)); }
    // The open pop-up that comes last in registry order (none: nothing is open).
    PopupBase* LastOpen() const;

    // The shop pop-up's text for the missing currency.
    static std::string TextoShop(CurrencyType currency);

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    PopupBase* Prepare(PopupName name, const char* trigger, bool setOpened);
    void Opened(PopupBase* p);
    void Animate();

    std::vector<PopupData> dictionary_;  // the registry, one entry per kind
    bool _popUpOpened = false;
    Ref<Component> animado_;  // the pop-up whose opening plays
    // The keyboard focus and its scope from before the first pop-up opened, given back when none is open.
    bool focoGuardado_ = false;
    Ref<GameObject> ambitoAnterior_;
    Ref<Component> focoAnterior_;
    float sombraAlfa_ = 0.0f;
};

}  // namespace rieles
