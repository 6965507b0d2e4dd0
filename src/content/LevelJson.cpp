#include "content/LevelJson.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>

namespace rieles::content {
namespace {

// The shortest decimal text of a float, as a double: written as "0.1" rather than 0.10000000149011612, and
// read back as a float it gives the same value.
double FloatForJson(float f) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, f);
    *end = '\0';
    return std::strtod(buf, nullptr);
}

}  // namespace

std::string WriteLevelJson(const LevelHeader& header, const std::vector<LevelNote>& notes) {
    nlohmann::ordered_json j;
    j["versformat"] = 5;
    j["idnum"] = -1;
    j["songId"] = header.songId;
    j["strAuthor"] = header.strAuthor;
    j["strName"] = header.strName;
    j["strFileName"] = "";
    j["cantRielesBase"] = header.cantRielesBase;
    j["nivelCreado"] = false;
    auto arr = nlohmann::ordered_json::array();
    for (const auto& n : notes) {
        nlohmann::ordered_json o;
        o["posicionNormalizada"] = FloatForJson(n.posicionNormalizada);
        o["segundo"] = n.segundo;
        o["duracion"] = n.duracion;
        arr.push_back(std::move(o));
    }
    j["notasLevel"] = std::move(arr);
    return j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string BeatTextFromTimes(const std::vector<double>& beats) {
    std::string out;
    out.reserve(beats.size() * 12);
    for (double b : beats) out += fmt::format("{:.6f}\n", b);
    return out;
}

}  // namespace rieles::content
