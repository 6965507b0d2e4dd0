#pragma once
// The desktop's analytics: an event log of its own, one JSON line per event — {"time": ISO 8601 UTC, "event":
// name, "params": {...}} — in a file of the data folder, readable only by the player. When a line would take
// the file past `maxBytes` the log rotates: the file becomes NAME.1, NAME.1 becomes NAME.2 (and so on up to
// `keep` files in all, the oldest dropped). The log never holds an e-mail address or a secret: parameters whose
// name speaks of mail, tokens, passwords or secrets are left out, and any text value that reads as an e-mail
// address is written as "[redacted]".

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <string>

namespace rieles::platform {

class EventLog {
public:
    explicit EventLog(std::filesystem::path file, std::size_t maxBytes = 1u << 20, int keep = 3);

    // Appends one event; false (with the reason) when the file cannot be written (the event is dropped).
    [[nodiscard]] bool Write(const std::string& event, const nlohmann::json& params, std::string* why = nullptr);
    // The line an event becomes (what Write appends, without the line feed).
    static std::string Line(const std::string& timeUtc, const std::string& event, const nlohmann::json& params);

    const std::filesystem::path& file() const { return file_; }

private:
    void Rotate();
    std::filesystem::path file_;
    std::size_t maxBytes_;
    int keep_;
};

// Whether an event parameter or value may be kept in a log.
bool IsPrivateParameterName(const std::string& name);
bool LooksLikeEmail(const std::string& text);

}  // namespace rieles::platform
