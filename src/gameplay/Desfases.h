#pragma once
// The player's audio and visual offsets (milliseconds), kept in the stored settings ("offsetAudioMs",
// "offsetVisualMs"). Both lie within ±500 ms: a value outside is refused with a message, and a stored value
// that is damaged or outside reads as 0. They reach judgement and drawing through the gameplay manager and
// never change a level.

#include <string>

namespace rieles {

class MngGameplay;

struct Desfases {
    static constexpr double kLimiteMs = 500.0;
    static constexpr const char* kClaveAudio = "offsetAudioMs";
    static constexpr const char* kClaveVisual = "offsetVisualMs";

    double audioMs = 0.0;
    double visualMs = 0.0;

    // The stored offsets.
    static Desfases Guardados();
    // Whether `ms` is an offset the game takes; otherwise `why` says what is allowed.
    [[nodiscard]] static bool Validar(double ms, std::string* why);
    [[nodiscard]] static bool GuardarAudio(double ms, std::string* why);
    [[nodiscard]] static bool GuardarVisual(double ms, std::string* why);

    // Sets the manager's offsets (seconds) from these.
    void Aplicar(MngGameplay& gameplay) const;
};

}  // namespace rieles
