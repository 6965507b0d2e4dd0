/*
 * Applies the campaign change first, then closes the pop-up, sets the balances, saves with a cloud
 * upload and asks for the menu scene last; actions that were not wired are skipped, except that
 * the balances then go straight into the save record.
 */
#include "progress/MngDesbloqueo.h"

#include "progress/GlobalData.h"
#include "progress/SaveManager.h"

namespace rieles {

void MngDesbloqueo::DesbloquearTodo() {
    if (CampaniaData* c = GlobalData::Campania()) c->DesbloquearTodo();
    Terminar(400000, 20000);
}

void MngDesbloqueo::ResetearTodo() {
    if (CampaniaData* c = GlobalData::Campania()) c->ResetearTodo();
    Terminar(0, 0);
}

void MngDesbloqueo::Terminar(int oro, int gemas) {
    if (acciones_.closeTopPopup) acciones_.closeTopPopup();
    if (acciones_.setCurrency) {
        acciones_.setCurrency(oro, gemas);
    } else if (SaveManager::save) {
        SaveManager::save->currencyData = {oro, gemas};
    }
    SaveManager::SaveGameData(true);
    if (acciones_.transition) acciones_.transition("MenuScene");
}

}  // namespace rieles
