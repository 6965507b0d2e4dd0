// `rieles save show|to-json|from-json`: look into save files and convert them to and from the cloud JSON form.
#include "app/Commands.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "progress/SaveFile.h"
#include "progress/SaveJson.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>

namespace rieles::app {
namespace {

// Dumps the text as one JSON string literal, so quotes, backslashes and line breaks come out
// escaped and a value stays on one line. Non-ASCII text is kept as it is. The replace handler
// matters: with the default strict one, dump throws on bytes that are not valid UTF-8, and a
// damaged save could then not be shown.
std::string Quoted(const std::string& s) {
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The separator depends on the length of the output: only "[" so far means the first item. Two
// items a and b give ["a", "b"], an empty list gives [].
std::string QuotedList(const auto& list) {
    std::string out = "[";
    for (const auto& s : list) out += (out.size() > 1 ? ", " : "") + Quoted(s);
    return out + "]";
}

// Shared by show and to-json. Prints the reason itself on either failure, unreadable file or
// rejected contents, so a caller that gets nullopt only has to set the exit code.
std::optional<SaveData> ReadSave(const std::string& file) {
    std::string why;
    auto bytes = Files::ReadFile(file, &why, kSaveFileCap);
    if (!bytes) {
        fmt::print(stderr, "rieles save: can't read {}: {}\n", Log::Escaped(file), Log::Escaped(why));
        return std::nullopt;
    }
    auto save = ReadSaveFile(*bytes, &why);
    if (!save) fmt::print(stderr, "rieles save: {} is not a save file: {}\n", Log::Escaped(file), Log::Escaped(why));
    return save;
}

void Show(const SaveData& s) {
    const auto& g = s.globalData;
    fmt::print("globalData.currentLevelIndex: {}\n", g.currentLevelIndex);
    fmt::print("globalData.authorName: {}\n", Quoted(g.authorName));
    fmt::print("globalData.rewardChainActivated: {}\n", g.rewardChainActivated);
    fmt::print("globalData.currentRewardIndex: {}\n", g.currentRewardIndex);
    fmt::print("globalData.InitialRewardTime: {}\n", Quoted(g.InitialRewardTime));
    fmt::print("currencyData.monedas: {}\n", s.currencyData.monedas);
    fmt::print("currencyData.gemas: {}\n", s.currencyData.gemas);
    fmt::print("ropaData.ropasID: {}\n", QuotedList(s.ropaData.ropasID));
    fmt::print("ropaData.ropaEquipadaPorCategoria: {}\n", QuotedList(s.ropaData.ropaEquipadaPorCategoria));
    fmt::print("levelData.levelsResults: {} entries\n", s.levelData.levelsResults.size());
    for (size_t i = 0; i < s.levelData.levelsResults.size(); ++i)
        fmt::print("levelData.levelsResults[{}]: {}\n", i, Log::Escaped(s.levelData.levelsResults[i]));
}

CommandRegistrar save(300, [](CLI::App& cli, int* exitCode) {
    auto* cmd = cli.add_subcommand("save", "Show a save file, or convert it to and from the cloud JSON form");
    cmd->require_subcommand(1);

    // Static because the callbacks run during parsing, after this setup function has returned;
    // locals captured by reference would be gone by then. show and to-json can share `file` since
    // exactly one subcommand is accepted per run.
    static std::string file, jsonFile, out;
    auto* show = cmd->add_subcommand("show", "Print every field of a save file (save.dat)");
    show->add_option("FILE", file, "The save file")->required();
    show->callback([exitCode] {
        auto s = ReadSave(file);
        if (s) Show(*s);
        *exitCode = s ? 0 : 1;
    });

    auto* toJson = cmd->add_subcommand("to-json", "Print a save file in the cloud JSON form (SaveCloud.dat)");
    toJson->add_option("FILE", file, "The save file")->required();
    toJson->callback([exitCode] {
        auto s = ReadSave(file);
        if (s) fmt::print("{}\n", SaveToJson(*s));
        *exitCode = s ? 0 : 1;
    });

    auto* fromJson = cmd->add_subcommand("from-json", "Write the record of a cloud JSON file as a save file");
    fromJson->add_option("JSON_FILE", jsonFile, "The record in the cloud JSON form")->required();
    fromJson->add_option("OUT", out, "The save file to write")->required();
    // The exit code starts as failure, so each early return below only prints its message; success
    // is set on the last line alone.
    fromJson->callback([exitCode] {
        *exitCode = 1;
        std::string why;
        auto text = Files::ReadFile(jsonFile, &why, kSaveFileCap);
        if (!text) return (void)fmt::print(stderr, "rieles save: can't read {}: {}\n", Log::Escaped(jsonFile), Log::Escaped(why));
        auto s = SaveFromJson(*text, &why);
        if (!s) return (void)fmt::print(stderr, "rieles save: {} is not a save record: {}\n", Log::Escaped(jsonFile), Log::Escaped(why));
        // OUT is first touched here, after the JSON has been read and accepted, so a bad record
        // leaves an existing save as it was.
        if (!Files::WriteFileAtomic(out, WriteSaveFile(*s), Files::Durability::Fsync, &why)) return (void)fmt::print(stderr, "rieles save: can't write {}: {}\n", Log::Escaped(out), Log::Escaped(why));
        *exitCode = 0;
    });
});

}  // namespace
}  // namespace rieles::app
