/*
 * Clamps and stores the two balances, and copies them to and from the save record; without a
 * record they live in memory only.
 */
#include "wardrobe/MngCurrency.h"

#include "progress/SaveManager.h"

namespace rieles {

// A change is saved before anything shows it.
void MngCurrency::Monedas(int32_t value) {
    monedas = Acotar(value);
    SaveData();
    // Listeners get the stored value: setting -5 announces 0.
    AlCambiarOro.Invoke(monedas);
}

void MngCurrency::Gemas(int32_t value) {
    gemas = Acotar(value);
    SaveData();
    AlCambiarGemas.Invoke(gemas);
}

void MngCurrency::LoadData() {
    if (!SaveManager::save) return;
    // Loading bypasses the setters, so it neither saves nor raises events.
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
