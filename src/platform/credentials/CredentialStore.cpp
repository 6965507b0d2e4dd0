/*
 * Keeps one login, an e-mail and its token, either as two named items in the desktop's secret
 * service or as a small JSON file. OpenCredentialStore picks between them by trying a real lookup,
 * and callers then work through the store it returns. The secret service side goes through Lookup,
 * Store and Clear, which share the table of calls that SecretLibrary fills on first use. Both
 * stores treat a login with either half missing or empty as no login.
 */
#include "platform/credentials/CredentialStore.h"

#include "engine/core/BibliotecaCompartida.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <libsecret/secret.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace rieles::platform {
namespace fs = std::filesystem;
namespace {

constexpr Files::SizeCap kLoginCap{16u << 10, "a login file"};

// The schema's name and the single attribute "name" identify an item, so Lookup, Store and Clear
// must all pass this same schema to meet the same items. The null entry ends the attribute list.
const SecretSchema* Schema() {
    static const SecretSchema schema = {"org.rieles.Login",
                                        SECRET_SCHEMA_NONE,
                                        {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// libsecret and the GLib libraries under it are only needed on a desktop with a secret service, so the
// program does not link them: the calls used here are looked up the first time a secret is asked for, in the
// library the build found (its soname comes from the build). Loaded once, kept for the program's life.
struct SecretCalls {
    decltype(&secret_password_lookup_sync) lookup = nullptr;
    decltype(&secret_password_store_sync) store = nullptr;
    decltype(&secret_password_clear_sync) clear = nullptr;
    decltype(&secret_password_free) free = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
};

// The calls, or nothing (the reason logged once) when the library or one of its calls is missing.
const SecretCalls* SecretLibrary() {
    static std::once_flag once;
    static SecretCalls calls;
    // Runs once even when several threads ask together. A failed load is not tried again: later
    // calls find the table empty and return nothing without another log line.
    std::call_once(once, [] {
        std::string why;
        void* lib = BibliotecaCompartida::Abrir(RIELES_SECRET_SONAME, &why);
        if (!lib) {
            Log::Warning("The secret service library {} cannot be loaded ({})", RIELES_SECRET_SONAME, why);
            return;
        }
        // Filled in a local copy first, so that a library lacking one call never leaves a
        // half-filled table in `calls`.
        SecretCalls c;
        std::string missing;
        BibliotecaCompartida::Buscar(lib, c.lookup, "secret_password_lookup_sync", &missing);
        BibliotecaCompartida::Buscar(lib, c.store, "secret_password_store_sync", &missing);
        BibliotecaCompartida::Buscar(lib, c.clear, "secret_password_clear_sync", &missing);
        BibliotecaCompartida::Buscar(lib, c.free, "secret_password_free", &missing);
        BibliotecaCompartida::Buscar(lib, c.errorFree, "g_error_free", &missing);
        if (!missing.empty()) {
            Log::Warning("The secret service library {} lacks {}", RIELES_SECRET_SONAME, missing);
            BibliotecaCompartida::Cerrar(lib);
            return;
        }
        calls = c;
    });
    // `lookup` stands for the whole table: it is set only by the assignment above, after all five
    // calls were found.
    return calls.lookup ? &calls : nullptr;
}

// One named secret of the game: read (nullopt when missing or on failure; `failed` tells which).
std::optional<std::string> Lookup(const char* name, bool* failed) {
    // `failed` is only ever set to true, so the caller must start it at false. A secret that was
    // simply never stored gives nullopt and leaves it untouched.
    const SecretCalls* api = SecretLibrary();
    if (!api) {
        if (failed) *failed = true;
        return std::nullopt;
    }
    GError* error = nullptr;
    gchar* value = api->lookup(Schema(), nullptr, &error, "name", name, nullptr);
    if (error) {
        if (failed) *failed = true;
        api->errorFree(error);
        return std::nullopt;
    }
    // Null without an error means that no such item exists, which is a normal answer.
    if (!value) return std::nullopt;
    std::string out = value;
    // The text belongs to libsecret and has to go back through its own free call, after the copy
    // is made.
    api->free(value);
    return out;
}

// The label is only what a person sees in a password manager; items are found by the "name"
// attribute. Storing under a name that already exists updates that item.
bool Store(const char* name, const std::string& value) {
    const SecretCalls* api = SecretLibrary();
    if (!api) return false;
    GError* error = nullptr;
    const std::string label = std::string("Rieles cloud account: ") + name;
    const bool ok = api->store(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &error,
                               "name", name, nullptr);
    if (error) {
        Log::Error("The secret service could not keep the login: {}", error->message);
        api->errorFree(error);
        return false;
    }
    return ok;
}

void Clear(const char* name) {
    const SecretCalls* api = SecretLibrary();
    if (!api) return;
    GError* error = nullptr;
    // The result is not looked at, because false without an error only means there was nothing to
    // remove.
    api->clear(Schema(), nullptr, &error, "name", name, nullptr);
    if (error) {
        Log::Error("The secret service could not remove the login: {}", error->message);
        api->errorFree(error);
    }
}

class SecretServiceCredentialStore final : public CredentialStore {
public:
    std::optional<StoredLogin> Load() override {
        auto email = Lookup("Email", nullptr), token = Lookup("LoginToken", nullptr);
        if (!email || !token || email->empty() || token->empty()) return std::nullopt;
        return StoredLogin{*email, *token};
    }
    // The token is not tried when the e-mail could not be stored; true means that both were kept.
    bool Save(const StoredLogin& login) override { return Store("Email", login.email) && Store("LoginToken", login.token); }
    void Remove() override {
        Clear("LoginToken");
        Clear("Email");
    }
    const char* Kind() const override { return "secret service"; }
};

}  // namespace

std::optional<StoredLogin> FileCredentialStore::Load() {
    std::error_code ec;
    // No file is the normal state before the first login, so it is answered without a log line.
    if (!fs::exists(file_, ec)) return std::nullopt;
    std::string why;
    auto text = Files::ReadFile(file_, &why, kLoginCap);
    if (!text) {
        Log::Error("The kept login can't be read: {}", why);
        return std::nullopt;
    }
    // With exceptions turned off, broken JSON gives a discarded value, which is_object() below
    // rejects. The string checks come before the conversions to std::string, which would throw on
    // another type.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object() || !j.contains("Email") || !j["Email"].is_string() || !j.contains("LoginToken") ||
        !j["LoginToken"].is_string()) {
        Log::Error("The kept login {} is not a login file; it is ignored", file_.string());
        return std::nullopt;
    }
    StoredLogin login{j["Email"], j["LoginToken"]};
    if (login.email.empty() || login.token.empty()) return std::nullopt;
    return login;
}

// The folder is made private before anything is written into it; if that fails, no login is
// written at all.
bool FileCredentialStore::Save(const StoredLogin& login) {
    std::error_code ec;
    const fs::path dir = file_.parent_path();
    if (!Paths::EnsureDir(dir)) return false;
    // The folder is the player's alone, so even the temporary file of the write is never readable by others.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) {
        Log::Error("The login folder {} can't be made private: {}", dir.string(), ec.message());
        return false;
    }
    const std::string text = nlohmann::json{{"Email", login.email}, {"LoginToken", login.token}}.dump();
    std::string why;
    if (!Files::WriteFileAtomic(file_, text, Files::Durability::Fsync, &why)) {
        Log::Error("The login could not be kept: {}", why);
        return false;
    }
    // Leaves mode 0600 on the file itself. If this step fails the answer is false, although the
    // file is already in place.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
    return !ec;
}

void FileCredentialStore::Remove() {
    std::error_code ec;
    // Removing a file that is not there is no error, and other failures are dropped silently.
    fs::remove(file_, ec);
}

std::unique_ptr<CredentialStore> OpenCredentialStore(const fs::path& fallbackFile) {
    const fs::path file = fallbackFile.empty() ? Paths::ConfigDir() / "credentials" / "login.json" : fallbackFile;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus && *bus) {
        // The lookup is a probe, and its value is thrown away. On a first start "Email" is missing
        // but `failed` stays false, so the secret service is still chosen; only an error or an
        // unusable library leads to the file.
        bool failed = false;
        (void)Lookup("Email", &failed);
        if (!failed) return std::make_unique<SecretServiceCredentialStore>();
        Log::Warning("No secret service answers; the login is kept in {}", file.string());
    }
    return std::make_unique<FileCredentialStore>(file);
}

}  // namespace rieles::platform
