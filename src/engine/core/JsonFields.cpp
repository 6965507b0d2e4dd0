/*
 * Checks the kind of a JSON value before converting it, and walks a document while building the
 * path that its errors name. The JsonAs specialisations report a mismatch as an empty optional,
 * which JsonField::As turns into a thrown JsonError through Fail. Fields hold a pointer into the
 * parsed document, so the document must outlive them.
 */
#include "engine/core/JsonFields.h"

#include "engine/core/JsonError.h"

#include <cmath>
#include <limits>

namespace rieles {

template <>
std::optional<bool> JsonAs<bool>(const Json& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

template <>
std::optional<std::string> JsonAs<std::string>(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}

template <>
std::optional<std::int64_t> JsonAs<std::int64_t>(const Json& v) {
    if (v.is_number_unsigned()) {
        // The library parses non-negative integers as unsigned, and is_number_integer is true for
        // those too, so this case comes first: 9223372036854775808 would otherwise wrap to a
        // negative number.
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (!v.is_number_integer()) return std::nullopt;
    return v.get<std::int64_t>();
}

template <>
std::optional<int> JsonAs<int>(const Json& v) {
    const auto n = JsonAs<std::int64_t>(v);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*n);
}

template <>
std::optional<double> JsonAs<double>(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    return v.get<double>();
}

template <>
std::optional<float> JsonAs<float>(const Json& v) {
    // Whole numbers pass as well, since the double kind takes any number. NaN needs the isfinite
    // test because it compares false with the limit.
    const auto d = JsonAs<double>(v);
    if (!d || !std::isfinite(*d) || std::fabs(*d) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*d);
}

// clang-format off
template <> const char* JsonKind<bool>() { return "a boolean"; }
template <> const char* JsonKind<std::string>() { return "a string"; }
template <> const char* JsonKind<int>() { return "a 32-bit integer"; }
template <> const char* JsonKind<std::int64_t>() { return "a 64-bit integer"; }
template <> const char* JsonKind<float>() { return "a number within a float's range"; }
template <> const char* JsonKind<double>() { return "a number"; }
// clang-format on

Json ParseJson(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw JsonError(JsonErrorText(e.what()));
    }
}

void JsonField::Fail(std::string_view what) const {
    throw JsonError(path_.empty() ? std::string(what) : path_ + ": " + std::string(what));
}

const JsonField& JsonField::Object() const {
    if (!value_->is_object()) Fail("expected an object");
    return *this;
}

std::vector<JsonField> JsonField::Items() const {
    if (!value_->is_array()) Fail("expected an array");
    std::vector<JsonField> out;
    out.reserve(value_->size());
    // Each element is referred to in place, not copied; element 2 of "songs" gets the path
    // "songs[2]".
    for (std::size_t i = 0; i < value_->size(); ++i)
        out.emplace_back((*value_)[i], path_ + "[" + std::to_string(i) + "]", nulls_);
    return out;
}

std::string JsonField::Child(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

std::optional<JsonField> JsonField::Find(std::string_view key) const {
    // The library's find returns end() on a non-object, so without this check a value of the wrong
    // kind would read as a missing member.
    Object();
    auto it = value_->find(std::string(key));
    // A null counts as missing only under AreAbsent; otherwise it is returned and fails later,
    // when read as a kind.
    if (it == value_->end() || (nulls_ == JsonNulls::AreAbsent && it->is_null())) return std::nullopt;
    return JsonField(*it, Child(key), nulls_);
}

JsonField JsonField::At(std::string_view key) const {
    auto f = Find(key);
    // Fail does not return, so the dereference below has a value.
    if (!f) Fail("missing \"" + std::string(key) + "\"");
    return *f;
}

}  // namespace rieles
