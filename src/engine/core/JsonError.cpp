/*
 * Turns a library parse message into the game's wording by peeling parts off the front of a view:
 * the bracketed code, then "parse error", then the position up to the first colon.
 */
#include "engine/core/JsonError.h"

namespace rieles {

std::string JsonErrorText(std::string_view text) {
    if (text.starts_with("[json.exception.")) {
        const auto end = text.find("] ");
        // With no closing "] " the view becomes empty, and so does the result.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    constexpr std::string_view kParse = "parse error";
    if (!text.starts_with(kParse)) return std::string(text);
    text.remove_prefix(kParse.size());
    std::string out = "not valid JSON";
    const auto colon = text.find(": ");
    if (text.starts_with(" at ") && colon != std::string_view::npos) out += text.substr(0, colon);  // " at line L, column C"
    std::string_view detail = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 2);
    // Only a syntax error loses the words before its first " - "; other details stay whole.
    if (const auto dash = detail.find(" - "); detail.starts_with("syntax error") && dash != std::string_view::npos)
        detail.remove_prefix(dash + 3);
    if (!detail.empty()) (out += ": ") += detail;
    return out;
}

}  // namespace rieles
