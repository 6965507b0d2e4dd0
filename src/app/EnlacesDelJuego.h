#pragma once
// Level links in the running game. The receiver (one for the run, kept across scenes) listens for links a
// second start of the program hands over (see platform/deeplink/LinkSocket.h), installs the sharing doors
// (the desktop share sheet on the window's clipboard, short links, the player's language) and the global
// state's per-frame link check: a new link is decoded by the strict decoder; a refused one shows one message
// with the reason and changes nothing; a good one becomes the user level, in play mode, and its song's scene
// is entered through the transition (never while another transition runs, nor before the loading scene is
// done).

#include "engine/scene/SingleInstance.h"
#include "platform/deeplink/LinkSocket.h"
#include "platform/deeplink/ShortLinks.h"
#include "platform/share/ShareSheet.h"

#include <functional>
#include <memory>
#include <string>

namespace rieles::app {

class ReceptorDeEnlaces final : public SingleInstance<ReceptorDeEnlaces> {
public:
    // The window's clipboard (none headless).
    static inline std::function<bool(const std::string&)> portapapeles;
    // Starts listening for handed-over links (false with the reason when it cannot; the game goes on).
    bool Escuchar(std::string* why) { return escucha_.Start(why); }

    // The per-frame check of the global state: turns a new link into a level to play.
    static void ChequearEnlace();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    platform::LinkListener escucha_;
    platform::DesktopShareSheet compartir_;
    platform::ServerShortLinks cortos_;
};

}  // namespace rieles::app
