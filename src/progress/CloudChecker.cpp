#include "progress/CloudChecker.h"

#include "engine/core/Log.h"
#include "platform/cloud/CloudTransfers.h"
#include "progress/SaveJson.h"
#include "progress/SaveManager.h"

namespace rieles {

bool CloudChecker::Step() {
    if (result_ != Resultado::EnCurso) return false;
    switch (fase_) {
        case Fase::Login:
            if (counter_ >= SaveManager::COUNTER_LIMIT) {  // also when the login arrives on this very frame
                Log::Warning("No cloud login within {} frames", SaveManager::COUNTER_LIMIT);
                result_ = Resultado::Desconocido;
                return false;
            }
            if (!cloud_ || !cloud_->isLogged) {
                ++counter_;
                return true;
            }
            fase_ = Fase::Lock;
            [[fallthrough]];
        case Fase::Lock:
            // Another transfer may hold the lock: wait for it, a refused download would look like no files.
            if (cloud_->Locked()) return true;
            if (!cloud_->LoadAllFiles()) {
                result_ = Resultado::Desconocido;
                return false;
            }
            fase_ = Fase::Download;
            return true;
        case Fase::Download:
            if (cloud_->Locked()) return true;
            Evaluate();
            return false;
    }
    return false;
}

void CloudChecker::Evaluate() {
    const auto& files = cloud_->_entityFileJson;
    auto it = files.find(SaveManager::CloudFileName);
    if (cloud_->LastDownload() != CloudTransfers::Download::Complete) {
        // The listing failed, or a file could not be downloaded: a cloud copy may exist.
        Log::Error("The cloud files could not all be downloaded; a cloud copy may exist");
        result_ = Resultado::Desconocido;
        return;
    }
    if (it == files.end()) {
        result_ = Resultado::SinCopia;
        return;
    }
    std::string why;
    if (it->second) copy_ = SaveFromJson(*it->second, &why);
    if (copy_) {
        result_ = Resultado::Copia;
    } else {
        Log::Error("The cloud copy \"{}\" can't be read: {}", SaveManager::CloudFileName, why);
        unreadable_ = it->second;
        result_ = Resultado::Desconocido;
    }
}

}  // namespace rieles
