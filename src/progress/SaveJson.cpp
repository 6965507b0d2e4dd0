/*
 * Turns a SaveData into compact JSON text and back. Writing appends to a single string by hand, in
 * a fixed key order, escaping the texts on the way. Reading parses the whole text, takes the four
 * parts as optional objects and copies the known keys over the defaults of a new SaveData. A
 * JsonError on the way ends as the error text of SaveFromJson, and no half-filled record is
 * returned.
 */
#include "progress/SaveJson.h"

#include "engine/core/JsonFields.h"
#include "engine/core/Utf8.h"

#include <fmt/format.h>

namespace rieles {
namespace {

// A JSON string: quotes, backslashes and control characters escaped, UTF-8 kept as it is; a byte that does
// not start a well-formed UTF-8 sequence becomes U+FFFD.
void Str(std::string& out, std::string_view s) {
    out += '"';
    for (size_t i = 0; i < s.size();) {
        // Plain printable ASCII in one piece.
        size_t run = i;
        // The casts matter where char is signed: a byte from 0x80 up would otherwise be negative
        // and fail the first comparison for the wrong reason.
        while (run < s.size() && static_cast<unsigned char>(s[run]) >= 0x20 && static_cast<unsigned char>(s[run]) < 0x80 &&
               s[run] != '"' && s[run] != '\\')
            ++run;
        if (run > i) {
            out.append(s.substr(i, run - i));
            i = run;
            continue;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20) {
                        out += fmt::format("\\u{:04x}", c);
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        const size_t start = i;
        bool ok = false;
        // DecodeUtf8 moves i itself, so start keeps where the sequence began. Nothing else
        // advances i on this path; the loop relies on that happening for a malformed byte as well.
        DecodeUtf8(s, i, &ok);
        if (ok) {
            out.append(s.substr(start, i - start));
        } else {
            out += "\xef\xbf\xbd";
        }
    }
    out += '"';
}

void Strings(std::string& out, const auto& list) {
    out += '[';
    bool first = true;
    for (const auto& s : list) {
        if (!first) out += ',';
        first = false;
        Str(out, s);
    }
    out += ']';
}

// A part of the record: an object when present.
std::optional<JsonField> Part(const JsonField& root, const char* key) {
    auto part = root.Find(key);
    // Called for its type check alone, as the result is dropped. An absent part is no error: Field
    // then leaves the defaults.
    if (part) part->Object();
    return part;
}

// Member `key` of an optional part into `out`; a null text is an empty one.
template <typename T>
void Field(const std::optional<JsonField>& part, const char* key, T& out) {
    if (!part) return;
    auto f = part->Find(key);
    if (!f) return;
    if constexpr (std::is_same_v<T, std::string>) {
        out = f->value().is_null() ? std::string() : f->As<std::string>();
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        out = f->AsList<std::string>();
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int>) {
        out = f->As<T>();
    } else {
        // A fixed number of slots: the list's first entries fill them.
        const auto v = f->AsList<std::string>();
        // Bounded by both lengths: a list of two fills slots 0 and 1 and leaves the defaults in 2
        // and 3, and entries past the last slot are dropped.
        for (size_t i = 0; i < v.size() && i < out.size(); ++i) out[i] = v[i];
    }
}

}  // namespace

std::string SaveToJson(const SaveData& s) {
    std::string out;
    // An estimate that saves regrowing the string: 512 for the rest of the record, and 8 per
    // result for quotes, comma and a few escapes. A text that needs more still fits, as the string
    // grows.
    size_t reserve = 512;
    for (const auto& r : s.levelData.levelsResults) reserve += r.size() + 8;
    out.reserve(reserve);
    const auto& g = s.globalData;
    out += fmt::format("{{\"globalData\":{{\"currentLevelIndex\":{},\"authorName\":", g.currentLevelIndex);
    Str(out, g.authorName);
    // fmt prints a bool as true or false, which is also its JSON form.
    out += fmt::format(",\"rewardChainActivated\":{},\"currentRewardIndex\":{},\"InitialRewardTime\":",
                       g.rewardChainActivated, g.currentRewardIndex);
    Str(out, g.InitialRewardTime);
    // In a format string a doubled brace stands for one, so this closes globalData only. The last
    // append is plain text, where two braces are two: they close levelData and the root.
    out += fmt::format("}},\"currencyData\":{{\"monedas\":{},\"gemas\":{}}},\"ropaData\":{{\"ropasID\":",
                       s.currencyData.monedas, s.currencyData.gemas);
    Strings(out, s.ropaData.ropasID);
    out += ",\"ropaEquipadaPorCategoria\":";
    Strings(out, s.ropaData.ropaEquipadaPorCategoria);
    out += "},\"levelData\":{\"levelsResults\":";
    Strings(out, s.levelData.levelsResults);
    out += "}}";
    return out;
}

std::optional<SaveData> SaveFromJson(std::string_view json, std::string* error) {
    // The final false makes parse return a discarded value on bad syntax instead of throwing, so
    // that case is handled by the test below and not by the catch.
    Json j = Json::parse(json.begin(), json.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (error) *error = "the text is not a JSON object";
        return std::nullopt;
    }
    try {
        // Starts from the defaults, so the text {} gives a fresh record. This is looser than
        // ReadSaveFile, which refuses a root that lacks one of the parts.
        SaveData s;
        const JsonField root(j);
        const auto g = Part(root, "globalData");
        Field(g, "currentLevelIndex", s.globalData.currentLevelIndex);
        Field(g, "authorName", s.globalData.authorName);
        Field(g, "rewardChainActivated", s.globalData.rewardChainActivated);
        Field(g, "currentRewardIndex", s.globalData.currentRewardIndex);
        Field(g, "InitialRewardTime", s.globalData.InitialRewardTime);
        const auto c = Part(root, "currencyData");
        Field(c, "monedas", s.currencyData.monedas);
        Field(c, "gemas", s.currencyData.gemas);
        const auto r = Part(root, "ropaData");
        Field(r, "ropasID", s.ropaData.ropasID);
        Field(r, "ropaEquipadaPorCategoria", s.ropaData.ropaEquipadaPorCategoria);
        Field(Part(root, "levelData"), "levelsResults", s.levelData.levelsResults);
        return s;
    } catch (const JsonError& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace rieles
