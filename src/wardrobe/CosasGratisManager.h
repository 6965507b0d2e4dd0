#pragma once
// The chain of free gifts. Gifts are taken in order; taking the first starts a waiting period of
// `timeToRestart` hours, after which the chain starts over at the first gift whether or not every gift was
// taken. While the period runs, `timeLeft` holds the countdown caption ("… hh:mm:ss") and a reminder
// notification is scheduled for its end. The chain's state lives in the global state (saved with every change)
// and resumes from the stored start time at the next start.
//
// The clock is the device's local wall clock, which the player can set back. A start time later than now
// (the clock went back) restarts the waiting period in full from now, keeping the gifts already taken: the
// chain never comes back early and never stays locked longer than one period from the moment it is noticed.

#include "engine/scene/SingleInstance.h"
#include "progress/FechaLocal.h"

#include <functional>
#include <string>
#include <vector>

namespace rieles {

class CosasGratisManager : public SingleInstance<CosasGratisManager> {
public:
    static constexpr const char* kRecordatorio = "Ya puedes abrir los regalos gratis \xF0\x9F\x92\xB0";

    // Whether gift i can be taken now (at most one is); its length is the number of gifts.
    std::vector<bool> rewards = std::vector<bool>(3, false);
    int timeToRestart = 4;  // hours
    std::string timeLeft;

    // The clock (local wall time); replaceable for tests.
    std::function<FechaLocal()> ahora = AhoraLocal;

    // The current gift was taken.
    void SetActiveNext();
    const std::string& GetTimeLeft() const { return timeLeft; }
    // Whether a waiting period runs.
    bool Corriendo() const { return corriendo_; }

protected:
    void Start() override;
    void Update() override;

private:
    void Recordatorio(int minutos);
    void Actualizar();
    void Reiniciar();
    bool corriendo_ = false;  // the countdown runs
    double siguiente_ = 0.0;  // game time of the next caption refresh
};

// "hh:mm:ss" of a duration: the hours, minutes and seconds components, two digits each; whole days are not
// shown (a 25-hour wait reads "01:00:00").
std::string FormatoHoras(std::chrono::seconds s);

}  // namespace rieles
