#include "wardrobe/MngCurrency.h"

#include "progress/SaveManager.h"

namespace rieles {

void MngCurrency::Monedas(int32_t value) {
    monedas = value;
    AlCambiarOro.Invoke(monedas);
    SaveData();
}

void MngCurrency::Gemas(int32_t value) {
    gemas = value;
    AlCambiarGemas.Invoke(gemas);
    SaveData();
}

void MngCurrency::LoadData() {
    if (!SaveManager::save) return;
    monedas = SaveManager::save->currencyData.monedas;
    gemas = SaveManager::save->currencyData.gemas;
}

void MngCurrency::SaveData() {
    if (!SaveManager::save) return;
    SaveManager::save->currencyData.monedas = monedas;
    SaveManager::save->currencyData.gemas = gemas;
    SaveManager::SaveGameData(true);
}

}  // namespace rieles
