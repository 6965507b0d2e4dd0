/*
 * Turns each HTTP request into a few calls on the store and one answer, mostly JSON. Open picks
 * the database, sets up HTTP or HTTPS, registers the routes and binds the port; Run then serves on
 * a pool of threads until Stop. A handler goes through its checks (token or signature, body,
 * fields, rate limits) before its main store call. Helpers that return an empty optional or false
 * have already written the error to the response, so the caller only returns. Request threads
 * share one Impl: its options are just read, and a semaphore limits password hashing.
 */
#include "server/Server.h"

#include "engine/core/Log.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <sys/socket.h>
#include <thread>

namespace rieles::server {
namespace {

using nlohmann::json;

constexpr const char* kEntityType = "title_player_account";

// Error codes of the API (docs/cloud-api.md).
enum Code : int {
    kBadRequest = 1000,
    kTooLarge = 1001,
    kNoRoute = 1002,
    kBadToken = 1100,
    kWrongLogin = 1101,
    kEmailTaken = 1102,
    kBadAccountData = 1103,
    kBadDeviceId = 1104,
    kBadFileName = 1200,
    kNoFile = 1201,
    kNothingToFinalize = 1202,
    kBadAddress = 1203,
    kUploadPending = 1350,
    kBadLink = 1400,
    kNoLink = 1401,
    kTooMany = 1429,
    kStoreFailed = 1500,
};

void Reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void Fail(httplib::Response& res, int status, int code, const std::string& message) {
    Reply(res, status, {{"error", {{"code", code}, {"message", message}}}});
}

void StoreFailed(httplib::Response& res) { Fail(res, 500, kStoreFailed, "the server's store failed; try again"); }

// 1 to 100 characters of [A-Za-z0-9._-], not starting with a dot: never a path, never a query.
bool ValidFileName(const std::string& name) {
    if (name.empty() || name.size() > 100 || name[0] == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // The cast matters: isalnum is undefined for negative values, which bytes from 0x80 up
        // become where char is signed.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

// Works on bytes, so UTF-8 text passes, since its non-ASCII bytes are all 0x80 or more. An empty
// string passes too; callers check the length themselves.
bool Printable(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
}

// Lower-cased and checked: one '@' with text on both sides, no spaces or control characters.
std::optional<std::string> NormalEmail(std::string email) {
    if (email.size() < 3 || email.size() > 254 || !Printable(email)) return std::nullopt;
    const auto at = email.find('@');
    // The shortest address that passes is three bytes, such as "a@b". For "ab@" the '@' is at 2,
    // and 2 + 1 >= 3 refuses it; "a@b@c" fails on the second search.
    if (at == 0 || at == std::string::npos || at + 1 >= email.size() || email.find('@', at + 1) != std::string::npos ||
        email.find(' ') != std::string::npos)
        return std::nullopt;
    std::transform(email.begin(), email.end(), email.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return email;
}

// A level link: https://HOST/level?base64=... with Base64 characters only after "base64=".
bool ValidLevelLink(const std::string& url) {
    const std::string scheme = "https://";
    if (url.rfind(scheme, 0) != 0) return false;
    const auto pathAt = url.find('/', scheme.size());
    if (pathAt == std::string::npos || pathAt == scheme.size()) return false;
    const std::string host = url.substr(scheme.size(), pathAt - scheme.size());
    if (!std::all_of(host.begin(), host.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':';
        }))
        return false;
    const std::string rest = url.substr(pathAt);
    const std::string query = "/level?base64=";
    if (rest.rfind(query, 0) != 0 || rest.size() == query.size()) return false;
    return std::all_of(rest.begin() + static_cast<long>(query.size()), rest.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=' || c == '%' ||
               c == '-' || c == '_';
    });
}

}  // namespace

// State behind Server, shared by the request threads. `store`, `http` and `hashing` stay null
// until Open fills them, and the handlers use them without checking, so no request may be served
// before Open has succeeded.
struct Server::Impl {
    ServerOptions o;
    std::unique_ptr<Store> store;
    std::unique_ptr<httplib::Server> http;
    std::string dummyHash;  // verified when an e-mail is unknown, so both answers take as long
    std::once_flag dummyMade;
    std::unique_ptr<std::counting_semaphore<>> hashing;  // bounds the memory that password hashing takes

    int64_t Now() const {
        if (o.clock) return o.clock();
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    // --- Requests.

    std::optional<json> Body(const httplib::Request& req, httplib::Response& res, size_t cap) {
        if (req.body.size() > cap) {
            Fail(res, 413, kTooLarge, "the body is larger than " + std::to_string(cap) + " bytes");
            return std::nullopt;
        }
        // The last argument turns exceptions off: broken JSON comes back as a discarded value and
        // gets a 400, instead of reaching the exception handler as a 500.
        json body = json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
            Fail(res, 400, kBadRequest, "the body is not a JSON object");
            return std::nullopt;
        }
        return body;
    }

    static std::optional<std::string> Field(const json& body, const char* name, httplib::Response& res) {
        auto it = body.find(name);
        if (it == body.end() || !it->is_string()) {
            Fail(res, 400, kBadRequest, std::string("\"") + name + "\" must be a string");
            return std::nullopt;
        }
        return it->get<std::string>();
    }

    static std::string BearerToken(const httplib::Request& req) {
        const std::string h = req.get_header_value("Authorization");
        const std::string prefix = "Bearer ";
        return h.rfind(prefix, 0) == 0 ? h.substr(prefix.size()) : std::string();
    }

    // The account of the request's bearer token; the only way a request names an account.
    std::optional<std::string> Account(const httplib::Request& req, httplib::Response& res) {
        const std::string token = BearerToken(req);
        std::string account;
        // Empty or over-long tokens count as unknown without a store lookup. The store is asked by
        // hash, which must be computed just as in IssueToken or no token would match. A store
        // failure becomes 500, not 401, so an outage doesn't tell clients that their token is bad.
        StoreStatus st = token.empty() || token.size() > 200
                             ? StoreStatus::NotFound
                             : store->TokenAccount(crypto::Sha256Hex(token), Now(), &account);
        if (st == StoreStatus::Ok) return account;
        if (st == StoreStatus::Failed) {
            StoreFailed(res);
        } else {
            res.set_header("WWW-Authenticate", "Bearer");
            Fail(res, 401, kBadToken, "the token is missing, unknown, revoked or expired");
        }
        return std::nullopt;
    }

    // Counts one attempt under `key` in the window of `seconds`; false (answered 429) past `limit`.
    bool Allow(const std::string& key, int64_t seconds, int64_t limit, httplib::Response& res) {
        // Integer division rounds down to the start of the window: at 1000 with 60-second windows,
        // 1000 / 60 * 60 = 960. The window ends at 960 + 60, so Retry-After is 20. The window's
        // start goes to the store with the key, which separates one window's count from the next.
        // `seconds` must not be zero, since it divides.
        const int64_t now = Now(), window = now / seconds * seconds;
        int64_t n = 0;
        if (store->Count(key, window, &n) != StoreStatus::Ok) {
            StoreFailed(res);
            return false;
        }
        if (n <= limit) return true;
        res.set_header("Retry-After", std::to_string(window + seconds - now));
        Fail(res, 429, kTooMany, "too many attempts; try again in " + std::to_string(window + seconds - now) + " s");
        return false;
    }

    bool AllowAddress(const char* what, const httplib::Request& req, httplib::Response& res) {
        // `what` separates the counters: device logins use "addr:device:", while e-mail logins and
        // registrations share "addr:login:", so using up one leaves the other alone.
        return Allow(std::string("addr:") + what + ":" + req.remote_addr, 60, o.loginsPerAddressPerMinute, res);
    }

    // A new token for the account, kept hashed; the token itself goes only to the client.
    std::optional<std::string> IssueToken(const std::string& account, int64_t seconds, httplib::Response& res) {
        const std::string token = crypto::RandomToken(32);
        if (store->AddToken(crypto::Sha256Hex(token), account, Now() + seconds) != StoreStatus::Ok) {
            StoreFailed(res);
            return std::nullopt;
        }
        // The sweep runs only when a fresh random token happens to start with 'A', which spreads
        // its cost over many logins. Its result is dropped: a failed sweep must not fail a login
        // that already has its token.
        if (crypto::RandomToken(1)[0] == 'A') (void)store->DropExpiredTokens(Now());  // now and then
        return token;
    }

    static json Entity(const std::string& account) { return {{"id", account}, {"type", kEntityType}}; }

    std::string Url(const std::string& path) const { return o.publicUrl + path; }

    std::string BlobSignature(const char* op, const std::string& account, const std::string& name,
                              const std::string& upload, int64_t expires) const {
        // `op` keeps a download address from working as an upload, and the newlines keep the parts
        // apart: account "ab" with name "c" gives other text than "a" with "bc". SignedAddress
        // recomputes this signature from the request, so a part added here must also be carried in
        // the address.
        return crypto::HmacHex(store->SigningKey(), std::string(op) + "\n" + account + "\n" + name + "\n" + upload +
                                                        "\n" + std::to_string(expires));
    }

    std::string BlobUrl(const char* op, const std::string& account, const std::string& name,
                        const std::string& upload) const {
        // With Now() at 1000 and 900 seconds of life the address carries expires=1900. The name
        // goes into the path unescaped, which relies on FileStep letting through only names that
        // pass ValidFileName. An empty `upload` is left out, and SignedAddress reads the missing
        // parameter back as the same empty string.
        const int64_t expires = Now() + o.addressSeconds;
        std::string url = Url("/v1/blob/" + account + "/" + name + "?expires=" + std::to_string(expires));
        if (!upload.empty()) url += "&upload=" + upload;
        return url + "&sig=" + BlobSignature(op, account, name, upload, expires);
    }

    // Checks a transfer address: signed by this service for this operation, account and file, not expired.
    bool SignedAddress(const char* op, const httplib::Request& req, httplib::Response& res) {
        const std::string account = req.matches[1], name = req.matches[2];
        const std::string upload = req.get_param_value("upload"), sig = req.get_param_value("sig");
        int64_t expires = 0;
        try {
            // A missing or unreadable number throws and ends as 0, which lies in the past for a
            // clock that counts from the epoch, so it is refused.
            expires = std::stoll(req.get_param_value("expires"));
        } catch (...) {
            expires = 0;
        }
        // An address with expires=1900 works at 1900 and fails from 1901 on. The signature is
        // computed over the `expires` of the request, so raising that number breaks the match.
        if (expires < Now() || !crypto::SameSecret(sig, BlobSignature(op, account, name, upload, expires))) {
            Fail(res, 403, kBadAddress, "the address is not valid or has expired");
            return false;
        }
        return true;
    }

    // --- Routes.

    void Routes() {
        auto& s = *http;
        s.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
            Reply(res, 200, {{"status", "ok"}, {"store", store->Kind()}});
        });
        s.Post("/v1/login/device", [this](const auto& req, auto& res) { LoginDevice(req, res); });
        s.Post("/v1/register", [this](const auto& req, auto& res) { Register(req, res); });
        s.Post("/v1/login/email", [this](const auto& req, auto& res) { LoginEmail(req, res); });
        s.Post("/v1/login/token", [this](const httplib::Request& req, httplib::Response& res) {
            if (auto account = Account(req, res)) Reply(res, 200, {{"entity", Entity(*account)}});
        });
        s.Post("/v1/logout", [this](const httplib::Request& req, httplib::Response& res) {
            if (!Account(req, res)) return;
            // Account has already refused an unknown token, so this revokes the very token that
            // the request came with.
            if (store->RevokeToken(crypto::Sha256Hex(BearerToken(req))) != StoreStatus::Ok) return StoreFailed(res);
            // An explicit empty object: a default-made json would be sent as null.
            Reply(res, 200, json::object());
        });
        s.Get("/v1/files", [this](const auto& req, auto& res) { ListFiles(req, res); });
        s.Post(R"(/v1/files/([^/]+)/(initiate|finalize|abort))",
               [this](const auto& req, auto& res) { FileStep(req, res); });
        s.Get(R"(/v1/blob/([^/]+)/([^/?]+))", [this](const auto& req, auto& res) { GetBlob(req, res); });
        s.Put(R"(/v1/blob/([^/]+)/([^/?]+))", [this](const auto& req, auto& res) { PutBlob(req, res); });
        s.Post("/v1/links", [this](const auto& req, auto& res) { MakeLink(req, res); });
        s.Get(R"(/v1/links/([A-Za-z0-9_-]{1,32}))", [this](const httplib::Request& req, httplib::Response& res) {
            std::string url;
            auto st = store->GetLink(req.matches[1], &url);
            if (st == StoreStatus::Failed) return StoreFailed(res);
            if (st != StoreStatus::Ok) return Fail(res, 404, kNoLink, "no such link");
            Reply(res, 200, {{"url", url}});
        });
        s.Get(R"(/l/([A-Za-z0-9_-]{1,32}))", [this](const httplib::Request& req, httplib::Response& res) {
            std::string url;
            auto st = store->GetLink(req.matches[1], &url);
            if (st == StoreStatus::Failed) return StoreFailed(res);
            if (st != StoreStatus::Ok) return Fail(res, 404, kNoLink, "no such link");
            res.set_redirect(url, 302);
        });
    }

    void LoginDevice(const httplib::Request& req, httplib::Response& res) {
        auto body = Body(req, res, o.maxJsonBytes);
        if (!body) return;
        auto device = Field(*body, "device_id", res);
        if (!device) return;
        if (device->size() < 8 || device->size() > 200 || !Printable(*device))
            return Fail(res, 400, kBadDeviceId, "\"device_id\" must be 8 to 200 printable characters");
        // Counted after the format checks, so malformed bodies don't use up the address's
        // allowance.
        if (!AllowAddress("device", req, res)) return;
        std::string account;
        // The id reaches the store only as a hash with a fixed prefix. Changing the prefix would
        // change every hash, and known devices would no longer match theirs.
        if (store->DeviceAccount(crypto::Sha256Hex("device\n" + *device), Now(), &account) != StoreStatus::Ok)
            return StoreFailed(res);
        auto token = IssueToken(account, o.deviceTokenSeconds, res);
        if (!token) return;
        Reply(res, 200, {{"token", *token}, {"entity", Entity(account)}, {"expires_in", o.deviceTokenSeconds}});
    }

    struct Credentials {
        std::string email, password;
    };
    std::optional<Credentials> ReadCredentials(const json& body, httplib::Response& res) {
        auto email = Field(body, "email", res);
        if (!email) return std::nullopt;
        auto password = Field(body, "password", res);
        if (!password) return std::nullopt;
        auto normal = NormalEmail(*email);
        if (!normal) {
            Fail(res, 400, kBadAccountData, "\"email\" is not an e-mail address");
            return std::nullopt;
        }
        return Credentials{*normal, *password};
    }

    void Register(const httplib::Request& req, httplib::Response& res) {
        auto body = Body(req, res, o.maxJsonBytes);
        if (!body) return;
        auto c = ReadCredentials(*body, res);
        if (!c) return;
        auto user = Field(*body, "user_name", res);
        if (!user) return;
        if (c->password.size() < 6 || c->password.size() > 128)
            return Fail(res, 400, kBadAccountData, "the password must be 6 to 128 bytes long");
        if (user->empty() || user->size() > 64 || !Printable(*user))
            return Fail(res, 400, kBadAccountData, "\"user_name\" must be 1 to 64 printable characters");
        // The address is counted first, and || stops there when it is refused, so the e-mail's
        // counter isn't touched. Both keys are the ones LoginEmail uses, so registrations and
        // logins add up, and successful ones count as well. Hashing comes after, since it is the
        // costly step.
        if (!AllowAddress("login", req, res) ||
            !Allow("mail:" + c->email, o.accountWindowSeconds, o.loginsPerAccountPerWindow, res))
            return;
        std::string hash;
        {
            hashing->acquire();
            hash = crypto::HashPassword(c->password, o.passwordCost);
            hashing->release();
        }
        // An empty hash means that hashing failed; going on would create an account without a
        // usable password.
        if (hash.empty()) return StoreFailed(res);
        std::string account;
        // No lookup goes before this: the store reports a taken e-mail itself, so two
        // registrations of one address at the same time are decided in one place.
        auto st = store->CreateEmailAccount(c->email, hash, *user, Now(), &account);
        if (st == StoreStatus::Exists) return Fail(res, 409, kEmailTaken, "that e-mail already has an account");
        if (st != StoreStatus::Ok) return StoreFailed(res);
        auto token = IssueToken(account, o.loginTokenSeconds, res);
        if (!token) return;
        Reply(res, 200, {{"token", *token}, {"entity", Entity(account)}, {"expires_in", o.loginTokenSeconds}});
    }

    void LoginEmail(const httplib::Request& req, httplib::Response& res) {
        auto body = Body(req, res, o.maxJsonBytes);
        if (!body) return;
        auto c = ReadCredentials(*body, res);
        if (!c) return;
        if (!AllowAddress("login", req, res) ||
            !Allow("mail:" + c->email, o.accountWindowSeconds, o.loginsPerAccountPerWindow, res))
            return;
        std::string account, hash;
        auto st = store->FindEmailAccount(c->email, &account, &hash);
        if (st == StoreStatus::Failed) return StoreFailed(res);
        if (st != StoreStatus::Ok) {
            // Made on the first unknown e-mail and then reused; threads that arrive meanwhile wait
            // until it is ready. It takes the same cost setting as Register, which the equal
            // timing depends on.
            std::call_once(dummyMade, [this] { dummyHash = crypto::HashPassword(crypto::RandomToken(16), o.passwordCost); });
        }
        hashing->acquire();
        const bool ok = crypto::VerifyPassword(st == StoreStatus::Ok ? hash : dummyHash, c->password);
        hashing->release();
        // `st` is tested as well as `ok`, so even a match with the dummy hash can't log in. An
        // unknown e-mail and a wrong password get the same answer, which doesn't tell whether the
        // account exists.
        if (st != StoreStatus::Ok || !ok) return Fail(res, 401, kWrongLogin, "wrong e-mail or password");
        auto token = IssueToken(account, o.loginTokenSeconds, res);
        if (!token) return;
        Reply(res, 200, {{"token", *token}, {"entity", Entity(account)}, {"expires_in", o.loginTokenSeconds}});
    }

    void ListFiles(const httplib::Request& req, httplib::Response& res) {
        auto account = Account(req, res);
        if (!account) return;
        std::vector<StoredFile> files;
        if (store->ListFiles(*account, &files) != StoreStatus::Ok) return StoreFailed(res);
        // Starts as an array so that an account with no files gets [] and not null.
        json list = json::array();
        for (const auto& f : files) {
            // Each address is signed anew and works without the token until it expires, so a
            // client has to list again to get a fresh one.
            list.push_back({{"name", f.name},
                            {"size", f.size},
                            {"version", f.version},
                            {"download_url", BlobUrl("get", *account, f.name, {})}});
        }
        Reply(res, 200, {{"files", list}});
    }

    void FileStep(const httplib::Request& req, httplib::Response& res) {
        auto account = Account(req, res);
        if (!account) return;
        const std::string name = req.matches[1], step = req.matches[2];
        if (!ValidFileName(name)) return Fail(res, 400, kBadFileName, "the file name is not allowed");
        if (step == "initiate") {
            // The random id ties the address to this one upload. By default the upload is pending
            // for 600 seconds but its address lives 900: begun at 1000, the address is good until
            // 1900, so a PUT at 1700 passes the signature check, and it is left to the store to
            // judge the upload by its id and the time.
            const std::string upload = crypto::RandomToken(16);
            auto st = store->BeginUpload(*account, name, upload, Now() + o.uploadSeconds, Now());
            if (st == StoreStatus::Pending)
                return Fail(res, 409, kUploadPending, "an upload of \"" + name + "\" is pending; abort it first");
            if (st != StoreStatus::Ok) return StoreFailed(res);
            Reply(res, 200, {{"upload_url", BlobUrl("put", *account, name, upload)}});
        } else if (step == "finalize") {
            auto st = store->FinishUpload(*account, name);
            if (st == StoreStatus::NotFound)
                return Fail(res, 409, kNothingToFinalize, "no upload of \"" + name + "\" has been sent");
            if (st != StoreStatus::Ok) return StoreFailed(res);
            Reply(res, 200, {{"name", name}});
        } else {
            // The route's pattern admits three steps, so what is left here is "abort". A step
            // added there needs its own branch, or it would abort the upload.
            if (store->AbortUpload(*account, name) != StoreStatus::Ok) return StoreFailed(res);
            Reply(res, 200, json::object());
        }
    }

    void GetBlob(const httplib::Request& req, httplib::Response& res) {
        // Takes no bearer token: the signature stands in for it and covers the account and name in
        // the path, so this check must come before either is used.
        if (!SignedAddress("get", req, res)) return;
        std::string bytes;
        auto st = store->ReadFile(req.matches[1], req.matches[2], &bytes);
        if (st == StoreStatus::NotFound) return Fail(res, 404, kNoFile, "no such file");
        if (st != StoreStatus::Ok) return StoreFailed(res);
        res.status = 200;
        res.set_content(bytes, "application/octet-stream");
    }

    void PutBlob(const httplib::Request& req, httplib::Response& res) {
        if (!SignedAddress("put", req, res)) return;
        if (req.body.size() > o.maxFileBytes)
            return Fail(res, 413, kTooLarge, "a file is at most " + std::to_string(o.maxFileBytes) + " bytes");
        auto st = store->PutUpload(req.matches[1], req.matches[2], req.get_param_value("upload"), req.body, Now());
        if (st == StoreStatus::NotFound) return Fail(res, 403, kBadAddress, "that upload is no longer pending");
        if (st != StoreStatus::Ok) return StoreFailed(res);
        Reply(res, 200, json::object());
    }

    void MakeLink(const httplib::Request& req, httplib::Response& res) {
        if (!Account(req, res)) return;
        auto body = Body(req, res, o.maxLinkBytes);
        if (!body) return;
        auto url = Field(*body, "url", res);
        if (!url) return;
        if (!ValidLevelLink(*url)) return Fail(res, 400, kBadLink, "\"url\" is not a level link");
        std::string code;
        // The random token is a proposal; the answer uses the code that the store hands back in
        // `code`.
        if (store->PutLink(crypto::RandomToken(6), *url, Now(), &code) != StoreStatus::Ok) return StoreFailed(res);
        Reply(res, 200, {{"code", code}, {"short_url", Url("/l/" + code)}});
    }
};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>()) { impl_->o = std::move(options); }
Server::~Server() { Stop(); }

const std::string& Server::StoreKind() const { return impl_->store->Kind(); }

bool Server::Open(std::string* why) {
    auto& s = *impl_;
    if (!crypto::Init()) {
        *why = "libsodium could not start";
        return false;
    }
    std::unique_ptr<SqlPool> pool;
    std::string kind;
    if (!s.o.postgres.empty()) {
        pool = OpenPostgres(s.o.postgres, s.o.dbConnections, why);
        kind = "postgres";
    } else {
        pool = OpenSqlite(s.o.dataDir + "/rieles.sqlite3", s.o.dbConnections, why);
        kind = "sqlite";
    }
    if (!pool) return false;
    s.store = Store::Open(std::move(pool), kind, why);
    if (!s.store) return false;
    // Half the cores, but at least two: 16 cores allow 8 hashes at once. hardware_concurrency may
    // return 0 when it can't tell, and the result is then 2.
    const auto cores = std::max(2u, std::thread::hardware_concurrency() / 2);
    s.hashing = std::make_unique<std::counting_semaphore<>>(static_cast<std::ptrdiff_t>(cores));

    // Either path being set selects HTTPS, so a half-filled pair ends in the error below instead
    // of plain HTTP.
    if (!s.o.tlsCert.empty() || !s.o.tlsKey.empty()) {
        auto tls = std::make_unique<httplib::SSLServer>(s.o.tlsCert.c_str(), s.o.tlsKey.c_str());
        if (!tls->is_valid()) {
            *why = "the TLS certificate or key can't be used";
            return false;
        }
        s.http = std::move(tls);
    } else {
        s.http = std::make_unique<httplib::Server>();
    }
    const int threads = std::max(1, s.o.threads);
    // `threads` is captured by value because the library calls this later, from Run, when Open has
    // returned. The library takes ownership of the pool.
    s.http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // One byte above the largest limit, so that a body just over it still reaches the handler's
    // own check. With the defaults that is 1048576 + 1; a larger body is refused by the library
    // with 413.
    s.http->set_payload_max_length(std::max({s.o.maxFileBytes, s.o.maxJsonBytes, s.o.maxLinkBytes}) + 1);
    // An idle connection holds a request thread, so it is let go after 2 seconds.
    s.http->set_keep_alive_timeout(2);
    s.http->set_tcp_nodelay(true);
    s.http->set_read_timeout(10);
    s.http->set_write_timeout(10);
    s.http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // The library calls this for error answers made by the handlers too; those already have a
        // body, which must be kept.
        if (!res.body.empty()) return;
        if (res.status == 404) return Fail(res, 404, kNoRoute, "no such route");
        if (res.status == 413) return Fail(res, 413, kTooLarge, "the body is too large");
        Fail(res, res.status, kBadRequest, "the request can't be served");
    });
    s.http->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        Fail(res, 500, kStoreFailed, "the server failed on this request");
    });
    s.Routes();
    // cpp-httplib listens with a backlog of 5, which drops connections when many clients arrive at once:
    // the listening socket is noted here and given the system's full backlog once it listens.
    int listening = -1;
    // Setting this callback replaces the library's default socket options, so they are applied by
    // hand first. It writes to a local of Open, and so relies on being called during the bind
    // below.
    s.http->set_socket_options([&listening](int sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    if (s.o.port == 0) {
        port_ = s.http->bind_to_any_port(s.o.host);
    } else {
        port_ = s.http->bind_to_port(s.o.host, s.o.port) ? s.o.port : -1;
    }
    if (port_ <= 0) {
        *why = "can't listen on " + s.o.host + ":" + std::to_string(s.o.port);
        return false;
    }
    if (listening >= 0) ::listen(listening, SOMAXCONN);
    return true;
}

// False when Open has made no server; otherwise it blocks until the server stops.
bool Server::Run() { return impl_->http && impl_->http->listen_after_bind(); }

void Server::Stop() {
    if (impl_ && impl_->http) impl_->http->stop();
}

}  // namespace rieles::server
