/*
 * Reads beat times from text, cuts the gaps between them into an even grid, and finds the grid
 * index closest to a moment. The parser fills the kind of list the grid builder takes, and the
 * builder's result is what the search walks. No state is kept between calls. The search stops at
 * the first grid time that is not short of the target, so it relies on ascending times.
 */
#include "level/BeatGrid.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdlib>

namespace rieles {
namespace {

bool EsBlanco(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Recortar(std::string_view s) {
    while (!s.empty() && EsBlanco(s.front())) s.remove_prefix(1);
    while (!s.empty() && EsBlanco(s.back())) s.remove_suffix(1);
    return s;
}

// A decimal number in the culture-independent form: optional sign, digits with an optional point, optional
// exponent. No thousands separators, no hexadecimal, no infinities.
bool LeerNumero(std::string_view campo, double& valor) {
    std::string_view s = Recortar(campo);
    bool negativo = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negativo = s.front() == '-';
        s.remove_prefix(1);
    }
    // from_chars refuses a leading plus but accepts a minus, "inf" and "nan". With the sign
    // already stripped, asking for a digit or point here turns away "+-5" and "inf".
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '.')) return false;
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so the end pointer must reach the end
    // of the field: "1,5" would otherwise pass as 1.
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) return false;
    valor = negativo ? -v : v;
    return true;
}

}  // namespace

bool ConvertStringBeatTimesToList(std::string_view texto, std::vector<double>& lista, std::string* error) {
    lista.clear();
    std::size_t inicio = 0;
    int numeroDeLinea = 0;
    while (inicio <= texto.size()) {
        std::size_t fin = texto.find('\n', inicio);
        if (fin == std::string_view::npos) fin = texto.size();
        const std::string_view linea = texto.substr(inicio, fin - inicio);
        ++numeroDeLinea;
        if (!linea.empty()) {
            const std::string_view campo = linea.substr(0, linea.find('\t'));
            double valor = 0.0;
            if (!LeerNumero(campo, valor)) {
                if (error) *error = fmt::format("beat line {} is not a number: \"{}\"", numeroDeLinea, campo);
                return false;
            }
            lista.push_back(valor);
        }
        inicio = fin + 1;
    }
    return true;
}

std::vector<double> ConvertTimeListToInternalBeatMode(const std::vector<double>& beats, int divisor) {
    const int d = divisor > 0 ? divisor : INTERNAL_BEAT_MODE;
    std::vector<double> grid;
    if (beats.size() < 2) return grid;
    grid.reserve((beats.size() - 1) * static_cast<std::size_t>(d));
    for (std::size_t i = 0; i + 1 < beats.size(); ++i) {
        // Beats 1.0 and 2.0 with d = 4 give 1.0, 1.25, 1.5 and 1.75. Multiplying by j, not adding
        // paso repeatedly, keeps rounding errors from piling up.
        const double paso = (1.0 / d) * (beats[i + 1] - beats[i]);
        for (int j = 0; j < d; ++j) grid.push_back(paso * j + beats[i]);
    }
    return grid;
}

int BuscarIndiceBeatActualRecursivo(const std::vector<double>& grid, int indiceActual, double t, int direccion) {
    const int count = static_cast<int>(grid.size());
    if (count == 0) return 0;
    int a = indiceActual < 0 ? 0 : (indiceActual >= count ? count - 1 : indiceActual);
    int b = a;
    for (;;) {
        if (direccion == 0) return a;
        b = a + direccion;
        if (b < 0 || b >= count) return a;
        if ((grid[b] < t && direccion > 0) || (grid[b] > t && direccion < 0))
            a = b;
        else
            break;
    }
    // Here a is the last time short of t and b the next one. From index 0 of {0, 1, 2, 3} going
    // forwards, t = 1.4 stops at a = 1, b = 2 and gives 1.
    return std::abs(t - grid[a]) <= std::abs(t - grid[b]) ? a : b;
}

}  // namespace rieles
