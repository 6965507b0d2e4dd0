#include "app/EnlacesDelJuego.h"

#include "app/GameServices.h"
#include "platform/cloud/CloudService.h"

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "gameplay/MngGameplay.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "progress/GlobalData.h"
#include "progress/TransicionManager.h"
#include "services/LanguageManager.h"
#include "services/Popups.h"
#include "sharing/LinkAnalyticsManager.h"
#include "sharing/MngFormats.h"

namespace rieles::app {
namespace {

void Mensaje(const std::string& texto) { Popups::Instance().OpenPopUpMessage(texto, {}, true, Popups::kTriggerGeneral); }

}  // namespace

void ReceptorDeEnlaces::Awake() {
    compartir_.copyToClipboard = [](const std::string& s) { return portapapeles && portapapeles(s); };
    compartir_.tell = Mensaje;
    // Short links come from the game's server; without one (or when it does not answer) the long link is shared.
    cortos_.ask = [](const std::string& largo, std::function<void(bool, std::string)> done) {
        cloud::CloudService* s = GameServices::servicio;
        if (!s) return done(false, "no back-end service");
        s->MakeShortLink(largo, [done](std::optional<std::string> corto, const cloud::CloudError& e) {
            if (corto)
                done(true, *corto);
            else
                done(false, e.message);
        });
    };
    compartir_.textCopied = LanguageManager::Trad("share_link_copied");
    compartir_.textFileShown = LanguageManager::Trad("share_file_shown");
    compartir_.textFailed = LanguageManager::Trad("share_failed");
    LinkAnalyticsManager::InstalarPuertas(
        {&compartir_, &cortos_, [](std::string_view k) { return LanguageManager::Trad(k); }, {}});
    GlobalData::linkCheck = &ReceptorDeEnlaces::ChequearEnlace;
}

void ReceptorDeEnlaces::OnDestroy() {
    escucha_.Stop();
    LinkAnalyticsManager::InstalarPuertas({});
    GlobalData::linkCheck = nullptr;
}

void ReceptorDeEnlaces::Update() {
    for (const std::string& link : escucha_.Take()) LinkAnalyticsManager::AbrirUri(link);
}

void ReceptorDeEnlaces::ChequearEnlace() {
    if (TransicionManager::Bloqueado() || !LinkAnalyticsManager::openedNewLevel()) return;
    // The loading scene waits for the save system; a link is taken once the game is past it.
    if (Scene* s = SceneManager::GetActiveScene(); !s || s->name() == TransicionManager::LOAD_SCENE_NAME) return;
    // A link is handled once, whether it plays or is refused: a broken one is not retried every frame.
    LinkAnalyticsManager::MarcarNivelAbierto();
    std::string why;
    auto nivel = MngFormats::UriLevelData(LinkAnalyticsManager::levelOpen(), &why);
    if (!nivel) {
        Log::Warning("opened link refused: {}", why);
        Mensaje(LanguageManager::Trad("link_refused") + "\n" + why);
        return;
    }
    auto cancion = GlobalData::GetSong(nivel->songId);
    if (!cancion || cancion->strSceneForSong.empty()) {
        Mensaje(LanguageManager::Trad("link_unknown_song"));
        return;
    }
    GlobalData::nivelDeUsuario = nivel;
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
    TransicionManager::IniciarTransicion(cancion->strSceneForSong, 0.0f);
}

}  // namespace rieles::app
