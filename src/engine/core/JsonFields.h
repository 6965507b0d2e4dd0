#pragma once
// The one strict reader of JSON records. A JsonField is a value of a parsed document together with its path
// ("canciones[3].versformat"), so that every message names the field and what it should have been:
// "canciones[3].versformat: expected an integer". A member is optional unless it is asked for with At: an
// absent one leaves the target as it was, a present one of the wrong kind is an error (a JsonError, thrown),
// and so is a null unless the record reads nulls as absent. JsonAs tells the same kinds apart without
// throwing, for readers that fall back to a default instead.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rieles {

using Json = nlohmann::ordered_json;

// A read that failed; what() is the field's path and what was expected.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value as one of the kinds records hold, or none when it is of another kind: bool; std::string; int (an
// integer within 32 bits); std::int64_t (an integer within 64 bits); float (a number within a float's range);
// double (any number).
template <typename T>
std::optional<T> JsonAs(const Json& v);
// The kind as the messages say it: "a boolean", "a string", "a 32-bit integer", "a number", ...
template <typename T>
const char* JsonKind();

template <> std::optional<bool> JsonAs<bool>(const Json& v);
template <> std::optional<std::string> JsonAs<std::string>(const Json& v);
template <> std::optional<int> JsonAs<int>(const Json& v);
template <> std::optional<std::int64_t> JsonAs<std::int64_t>(const Json& v);
template <> std::optional<float> JsonAs<float>(const Json& v);
template <> std::optional<double> JsonAs<double>(const Json& v);
template <> const char* JsonKind<bool>();
template <> const char* JsonKind<std::string>();
template <> const char* JsonKind<int>();
template <> const char* JsonKind<std::int64_t>();
template <> const char* JsonKind<float>();
template <> const char* JsonKind<double>();

// The text as a JSON document; JsonError "not valid JSON at line L, column C: ..." when it is not one.
Json ParseJson(std::string_view text);

enum class JsonNulls { AreValues, AreAbsent };

class JsonField {
public:
    explicit JsonField(const Json& value, std::string path = {}, JsonNulls nulls = JsonNulls::AreValues)
        : value_(&value), path_(std::move(path)), nulls_(nulls) {}

    const Json& value() const { return *value_; }
    const std::string& path() const { return path_; }
    // Throws JsonError "PATH: what" (just "what" for the document itself).
    [[noreturn]] void Fail(std::string_view what) const;

    // This value, which must be an object / an array: "PATH: expected an object".
    const JsonField& Object() const;
    // The elements of this array, each with its path ("PATH[i]").
    std::vector<JsonField> Items() const;
    // This value as kind T: "PATH: expected an integer".
    template <typename T>
    T As() const {
        if (auto v = JsonAs<T>(*value_)) return *v;
        Fail(std::string("expected ") + JsonKind<T>());
    }
    // A list of values of kind T: "PATH[2]: expected a string".
    template <typename T>
    std::vector<T> AsList() const {
        std::vector<T> out;
        for (const JsonField& e : Items()) out.push_back(e.As<T>());
        return out;
    }

    // Member `key` of this object, or none when it is absent (or null, where nulls are absent).
    std::optional<JsonField> Find(std::string_view key) const;
    // Member `key`, which must be there: "PATH: missing \"key\"".
    JsonField At(std::string_view key) const;
    // Member `key` as kind T (or a list of them) into `out` when present; says whether it was.
    template <typename T>
    bool Read(std::string_view key, T& out) const {
        auto f = Find(key);
        if (!f) return false;
        out = f->As<T>();
        return true;
    }
    template <typename T>
    bool Read(std::string_view key, std::vector<T>& out) const {
        auto f = Find(key);
        if (!f) return false;
        out = f->AsList<T>();
        return true;
    }

private:
    std::string Child(std::string_view key) const;

    const Json* value_;
    std::string path_;
    JsonNulls nulls_;
};

}  // namespace rieles
