#pragma once
// The first-start check: wait (up to COUNTER_LIMIT frames) for an account login, download the account's
// files, and tell what was found. Advanced one frame at a time by Step().
//
// The outcome says whether the account holds no cloud copy (safe to start fresh and upload later), holds a
// readable one (its record), or whether that can't be told (no login in time, a failed listing or download,
// an unreadable cloud copy): then a fresh record must not be uploaded over a copy that may exist.

#include "progress/SaveData.h"

#include <optional>

namespace rieles {

class CloudTransfers;

class CloudChecker {
public:
    enum class Resultado { EnCurso, SinCopia, Copia, Desconocido };

    explicit CloudChecker(CloudTransfers* cloud) : cloud_(cloud) {}

    // One frame of the check; returns false once it has ended (see Result()).
    bool Step();
    Resultado Result() const { return result_; }
    // The cloud copy's record when Result() is Copia.
    const std::optional<SaveData>& Copy() const { return copy_; }
    // The downloaded cloud text when it could not be read (kept aside by the caller).
    const std::optional<std::string>& UnreadableText() const { return unreadable_; }
    int Frames() const { return counter_; }

private:
    enum class Fase { Login, Lock, Download } fase_ = Fase::Login;
    CloudTransfers* cloud_;
    int counter_ = 0;
    Resultado result_ = Resultado::EnCurso;
    std::optional<SaveData> copy_;
    std::optional<std::string> unreadable_;
    void Evaluate();
};

}  // namespace rieles
