#pragma once
// Gold (`monedas`) and gems: held for the whole run, written into the save record and saved with cloud
// upload after every change. The currency bar listens to the change events to refresh its counters.

#include "engine/core/Event.h"

#include <cstdint>

namespace rieles {

enum class CurrencyType { Oro = 0, Gemas = 1, OroGemas = 2, Gratis = 3, NoDisponible = 4 };

class MngCurrency {
public:
    static int32_t Monedas() { return monedas; }
    static int32_t Gemas() { return gemas; }
    // Store the value, tell the bar, save the record with cloud upload.
    static void Monedas(int32_t value);
    static void Gemas(int32_t value);

    static void StartManager() { LoadData(); }
    // Balances stay within 0 .. INT32_MAX whatever is added or taken (a sum past either end stops there).
    static void AddMonedas(int32_t value) { Monedas(Acotar(static_cast<int64_t>(monedas) + value)); }
    static void RestMonedas(int32_t value) { Monedas(Acotar(static_cast<int64_t>(monedas) - value)); }
    static void AddGemas(int32_t value) { Gemas(Acotar(static_cast<int64_t>(gemas) + value)); }
    static void RestGemas(int32_t value) { Gemas(Acotar(static_cast<int64_t>(gemas) - value)); }
    static int32_t Acotar(int64_t v) { return static_cast<int32_t>(v < 0 ? 0 : (v > INT32_MAX ? INT32_MAX : v)); }
    static bool CanBuy(int32_t coins, int32_t gems) { return monedas >= coins && gemas >= gems; }

    // Copy the balances from the save record, when it exists.
    static void LoadData();
    // Write both balances into the save record and save it with cloud upload, when it exists.
    static void SaveData();

    // The currency bar's counters (UpdateOro / UpdateGemas).
    static inline Event<int32_t> AlCambiarOro;
    static inline Event<int32_t> AlCambiarGemas;

    static inline int32_t monedas = 0;
    static inline int32_t gemas = 0;
};

}  // namespace rieles
