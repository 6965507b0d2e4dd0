/*
 * Turns each cloud call into one HTTP request that a single worker thread performs through
 * libcurl, and hands the parsed result back on the thread that calls Poll(). A public method
 * builds a path, a body and an answer handler, and Send() queues them as a Job. Loop() takes the
 * jobs in order, repeats those marked repeatable, and puts each handler with its Answer in the
 * ready list, which Poll() empties. A job carries the login token held at the moment it was sent,
 * whatever a later log-in or log-out changes.
 */
#include "platform/cloud/HttpCloudService.h"

#include "engine/core/BibliotecaCompartida.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace rieles::cloud {
namespace {

using nlohmann::json;

// With transportError set, status stays 0 and body is empty, so the error text has to be tested
// before the status.
struct Answer {
    long status = 0;
    std::string body;
    std::string transportError;  // set when no HTTP answer arrived
};

// Everything one request needs, held by value, so the worker never touches the caller's strings or
// Impl::token. A job dropped at shutdown is destroyed without its handler being called.
struct Job {
    std::string method, url, body, token, type;
    bool repeatable = false;
    std::function<void(const Answer&)> done;
};

// Picks the most telling error: the transport's text with code 0, then the service's own error
// object, then the bare HTTP status. A body of {"error":{"code":1001,"message":"x"}} gives {1001,
// "x"}, while a 502 with an HTML page gives code 502 and the fixed text.
CloudError ErrorOf(const Answer& a) {
    if (!a.transportError.empty()) return {0, a.transportError};
    // With exceptions turned off the parser returns a discarded value for bad text, which then
    // fails is_object() like any other non-object.
    json j = json::parse(a.body, nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_object()) {
        const auto& e = j["error"];
        return {e.value("code", 0), e.contains("message") && e["message"].is_string() ? e["message"].get<std::string>()
                                                                                        : std::string()};
    }
    return {static_cast<int>(a.status), "HTTP " + std::to_string(a.status) + " with an answer that can't be read"};
}

// The JSON object of a successful answer; otherwise the error to report.
std::optional<json> Success(const Answer& a, CloudError* error) {
    // Only status 200 counts as success; any other, 201 and 204 included, goes to ErrorOf().
    if (a.transportError.empty() && a.status == 200) {
        json j = json::parse(a.body, nullptr, false);
        if (j.is_object()) return j;
        *error = {0, "the service's answer can't be read"};
        return std::nullopt;
    }
    *error = ErrorOf(a);
    return std::nullopt;
}

// A value of another type counts as missing, so callers have one case to handle and
// get<std::string>() cannot throw here.
std::optional<std::string> Text(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// An account without an id is refused, but an empty type passes as long as it is a string.
std::optional<EntityKey> Entity(const json& j) {
    auto it = j.find("entity");
    if (it == j.end() || !it->is_object()) return std::nullopt;
    auto id = Text(*it, "id"), type = Text(*it, "type");
    if (!id || !type || id->empty()) return std::nullopt;
    return EntityKey{*id, *type};
}

// libcurl and the libraries it brings (TLS, Kerberos, LDAP, SSH...) are only needed once the game speaks to
// the service, so the program does not link them: the calls used here are looked up at the first request, in
// the library the build found (its soname comes from the build). Loaded once, kept for the program's life.
struct CurlCalls {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) init = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_easy_reset) reset = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFree = nullptr;
};

// The calls, or nothing (the reason in *why) when the library or one of its calls is missing.
const CurlCalls* CurlLibrary(std::string* why) {
    // These three are written only inside call_once, which makes later callers wait for the first
    // and then see its outcome. A failed load is remembered too and is not tried again.
    static std::once_flag once;
    static CurlCalls calls;
    static std::string error;
    std::call_once(once, [] {
        std::string porQue;
        void* lib = BibliotecaCompartida::Abrir(RIELES_CURL_SONAME, &porQue);
        if (!lib) {
            error = fmt::format("the network library {} cannot be loaded ({})", RIELES_CURL_SONAME, porQue);
            return;
        }
        // Filled as a local and copied to the static only after every step has passed, so a
        // half-filled table is never handed out.
        CurlCalls c;
        std::string missing;
        BibliotecaCompartida::Buscar(lib, c.globalInit, "curl_global_init", &missing);
        BibliotecaCompartida::Buscar(lib, c.init, "curl_easy_init", &missing);
        BibliotecaCompartida::Buscar(lib, c.cleanup, "curl_easy_cleanup", &missing);
        BibliotecaCompartida::Buscar(lib, c.reset, "curl_easy_reset", &missing);
        BibliotecaCompartida::Buscar(lib, c.setopt, "curl_easy_setopt", &missing);
        BibliotecaCompartida::Buscar(lib, c.perform, "curl_easy_perform", &missing);
        BibliotecaCompartida::Buscar(lib, c.getinfo, "curl_easy_getinfo", &missing);
        BibliotecaCompartida::Buscar(lib, c.strerror, "curl_easy_strerror", &missing);
        BibliotecaCompartida::Buscar(lib, c.slistAppend, "curl_slist_append", &missing);
        BibliotecaCompartida::Buscar(lib, c.slistFree, "curl_slist_free_all", &missing);
        if (!missing.empty()) {
            error = fmt::format("the network library {} lacks {}", RIELES_CURL_SONAME, missing);
            // Nothing in the library has been called yet, so it can still be closed here.
            BibliotecaCompartida::Cerrar(lib);
            return;
        }
        if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            error = fmt::format("the network library {} could not start", RIELES_CURL_SONAME);
            return;
        }
        calls = c;
    });
    // One pointer stands for the whole table, because calls is assigned in one go or not at all.
    if (!calls.init) {
        if (why) *why = error;
        return nullptr;
    }
    return &calls;
}

// Percent-encodes a name so that it stays one path segment: "a b/c" becomes "a%20b%2Fc". The loop
// variable is unsigned so that bytes above 127 give valid table indexes; 0xC3 picks entries 12 and
// 3, "%C3".
std::string Escaped(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '~') {
            out += static_cast<char>(c);
        } else {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// libcurl's write callback, called once per received piece. The user pointer must be exactly this
// pair type: the target string and its cap. With the default cap of 2097152 bytes, a body of that
// size still passes and one byte more ends the transfer.
size_t Collect(char* data, size_t size, size_t n, void* user) {
    auto* sink = static_cast<std::pair<std::string*, size_t>*>(user);
    if (sink->first->size() + size * n > sink->second) return 0;  // over the cap: the transfer fails
    sink->first->append(data, size * n);
    return size * n;
}

}  // namespace

// State shared by the caller's thread and the worker. The mutex guards jobs, ready and stop; the
// two atomics are read without it. api, apiError and curl belong to the worker until it has been
// joined.
struct HttpCloudService::Impl {
    HttpCloudOptions o;
    std::string token;  // the login in use; read and written on the caller's thread only

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::vector<std::function<void()>> ready;
    bool stop = false;
    std::atomic<bool> stopping{false};  // read by a running transfer, which then ends at once
    std::atomic<size_t> pending{0};
    const CurlCalls* api = nullptr;  // opened by the worker at its first request
    std::string apiError;
    CURL* curl = nullptr;
    std::thread worker;

    explicit Impl(HttpCloudOptions options) : o(std::move(options)) {
        while (!o.baseUrl.empty() && o.baseUrl.back() == '/') o.baseUrl.pop_back();
        // Started last, when the options are in their final form and all members exist, since
        // Loop() uses them at once.
        worker = std::thread([this] { Loop(); });
    }

    // Stops the worker before anything it uses goes away. Handlers of queued, running or
    // undelivered requests are not called.
    ~Impl() {
        {
            // stop changes under the mutex, so the worker cannot miss it between testing its wait
            // condition and falling asleep.
            std::lock_guard lock(mutex);
            stop = true;
            jobs.clear();
        }
        // Ends a transfer in progress through the progress callback; without it the join below
        // could last until the request's time limit.
        stopping = true;
        wake.notify_all();
        worker.join();
        // The handle may be freed only after the join, as the worker uses it until then. It is
        // null when no request ever ran or libcurl did not load.
        if (curl) api->cleanup(curl);
    }

    // The address of a path on the service, or a full http(s) address as it stands; empty when neither.
    std::string Resolve(const std::string& url) const {
        if (!url.empty() && url[0] == '/') return o.baseUrl + url;
        if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) return url;
        return {};
    }

    // Queues a request and returns without waiting for the network. It reads token without a lock,
    // so it must be called on the caller's thread, which includes handlers run by Poll().
    void Send(std::string method, const std::string& url, std::string body, bool repeatable, const char* type,
              std::function<void(const Answer&)> done) {
        Job job{std::move(method), Resolve(url), std::move(body), token, type, repeatable, std::move(done)};
        // Counted before the job becomes visible to the worker, so the matching decrement in
        // Poll() cannot come first and wrap the unsigned counter.
        ++pending;
        if (job.url.empty()) {
            Answer bad;
            bad.transportError = "not an address of the service: " + url;
            std::lock_guard lock(mutex);
            // A bad address is also answered through the ready list, so a handler never runs
            // inside the call that sent the request.
            ready.push_back([done = std::move(job.done), bad] { done(bad); });
            return;
        }
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }

    // The worker's body: one job at a time, so an upload's steps reach the service in the order
    // they were sent. A job waiting out its retry pause holds back those behind it.
    void Loop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                // The condition is tested again after every wake-up, so spurious ones do no harm,
                // and a job queued before the wait began is seen at once.
                wake.wait(lock, [this] { return stop || !jobs.empty(); });
                if (stop) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            Answer a;
            for (int attempt = 0;; ++attempt) {
                a = Perform(job);
                // Other 4xx answers are final, as is any outcome of a job not marked repeatable:
                // after a lost connection the service may already have acted on it.
                const bool again = job.repeatable && attempt < o.retries &&
                                   (!a.transportError.empty() || a.status >= 500 || a.status == 429);
                if (!again) break;
                std::unique_lock lock(mutex);
                // The pause doubles by shifting: with the defaults of 250 ms and 2 retries it is
                // 250 ms, then 500 ms, for three attempts in all. Waiting on the condition
                // variable lets shutdown cut it short; new jobs wake it, but the condition sends
                // it back to waiting.
                if (wake.wait_for(lock, std::chrono::milliseconds(o.backoffMs << attempt), [this] { return stop; }))
                    return;
            }
            std::lock_guard lock(mutex);
            // Only stored here; the handler itself runs later, in Poll().
            ready.push_back([done = std::move(job.done), a = std::move(a)] { done(a); });
        }
    }

    // Runs one attempt on the worker thread. Every failure comes back inside the Answer, so Loop()
    // can judge whether to repeat.
    Answer Perform(const Job& job) {
        Answer a;
        // A failure to load or start libcurl leaves apiError set, so every later request gets the
        // same text without another try.
        if (!curl) {
            // The worker's first request opens the library (off the game's thread and off its start-up).
            if (!api && apiError.empty()) {
                api = CurlLibrary(&apiError);
                if (api) curl = api->init();
                if (api && !curl) apiError = "libcurl could not start";
            }
            if (!curl) {
                a.transportError = apiError;
                return a;
            }
        }
        // Clears the previous request's options, which still point to locals of a finished call.
        // libcurl keeps its open connections through a reset, so they can be used again.
        api->reset(curl);
        curl_slist* headers = nullptr;
        // A header name with nothing after the colon removes the header. This stops libcurl from
        // sending "Expect: 100-continue" and waiting for a go-ahead before larger bodies.
        headers = api->slistAppend(headers, "Expect:");
        headers = api->slistAppend(headers, ("Content-Type: " + job.type).c_str());
        if (!job.token.empty()) headers = api->slistAppend(headers, ("Authorization: Bearer " + job.token).c_str());
        // The sink, the error buffer and the header list are handed to libcurl as pointers, so
        // they must live until perform() returns.
        std::pair<std::string*, size_t> sink{&a.body, o.maxAnswerBytes};
        char error[CURL_ERROR_SIZE] = {};
        api->setopt(curl, CURLOPT_URL, job.url.c_str());
        api->setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals for its timeouts, which would not suit a process with
        // several threads.
        api->setopt(curl, CURLOPT_NOSIGNAL, 1L);
        api->setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, o.connectTimeoutMs);
        api->setopt(curl, CURLOPT_TIMEOUT_MS, o.timeoutMs);
        api->setopt(curl, CURLOPT_HTTPHEADER, headers);
        api->setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        api->setopt(curl, CURLOPT_WRITEDATA, &sink);
        api->setopt(curl, CURLOPT_ERRORBUFFER, error);
        // A transfer running when the service goes away (the game quits) ends at once.
        api->setopt(curl, CURLOPT_NOPROGRESS, 0L);
        api->setopt(curl, CURLOPT_XFERINFODATA, &stopping);
        api->setopt(curl, CURLOPT_XFERINFOFUNCTION,
                         +[](void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                             return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
                         });
        if (job.method == "GET") {
            api->setopt(curl, CURLOPT_HTTPGET, 1L);
        } else {
            // POSTFIELDS turns the request into a POST with a body, and CUSTOMREQUEST replaces
            // just the verb, so PUT takes the same route.
            api->setopt(curl, CURLOPT_CUSTOMREQUEST, job.method.c_str());
            // libcurl does not copy this buffer; the job outlives the call. The explicit size
            // below lets the body hold zero bytes.
            api->setopt(curl, CURLOPT_POSTFIELDS, job.body.data());
            api->setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(job.body.size()));
        }
        const CURLcode rc = api->perform(curl);
        api->slistFree(headers);
        if (rc != CURLE_OK) {
            a.transportError = std::string("no answer from the service: ") + (error[0] ? error : api->strerror(rc));
            // A transfer cut off midway may have left part of a body, which must not be taken for
            // an answer.
            a.body.clear();
            return a;
        }
        api->getinfo(curl, CURLINFO_RESPONSE_CODE, &a.status);
        return a;
    }
};

HttpCloudService::HttpCloudService(HttpCloudOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
HttpCloudService::~HttpCloudService() = default;

// Runs the waiting handlers on the calling thread, in the order their answers were stored.
void HttpCloudService::Poll() {
    std::vector<std::function<void()>> now;
    {
        std::lock_guard lock(impl_->mutex);
        // Swapping the list out lets handlers run without the lock, so they may send new requests.
        // Answers that arrive meanwhile wait for the next Poll().
        now.swap(impl_->ready);
    }
    for (auto& r : now) {
        // Lowered before the handler runs, so Pending() called from inside it no longer counts
        // this request.
        --impl_->pending;
        r();
    }
}

size_t HttpCloudService::Pending() const { return impl_->pending; }

namespace {
constexpr const char* kJson = "application/json";
constexpr const char* kBytes = "application/octet-stream";


// A log-in's answer: the account and its token, which later requests carry.
std::function<void(const Answer&)> LoginAnswer(std::string* inUse, Reply<Login> done) {
    // inUse points at Impl::token. The write needs no lock because the handler runs in Poll(), on
    // the thread that also calls Send().
    return [inUse, done](const Answer& a) {
        CloudError e;
        auto j = Success(a, &e);
        auto entity = j ? Entity(*j) : std::nullopt;
        auto token = j ? Text(*j, "token") : std::nullopt;
        if (!entity || !token) return done(std::nullopt, j ? CloudError{0, "no account in the answer"} : e);
        *inUse = *token;
        // The token is already stored at this point, so done may send requests that need the
        // login.
        done(Login{*entity, *token}, {});
    };
}

// An answer that is success or failure only.
std::function<void(const Answer&)> OkAnswer(Done done) {
    return [done](const Answer& a) {
        CloudError e;
        // A 200 is not enough: the body must also be a JSON object, if only an empty one.
        const bool ok = Success(a, &e).has_value();
        done(ok, e);
    };
}

}  // namespace

void HttpCloudService::LoginWithDeviceId(const std::string& deviceId, bool, Reply<EntityKey> done) {
    // The service always makes the account of a new device id.
    impl_->Send("POST", "/v1/login/device", json{{"device_id", deviceId}}.dump(), true, kJson,
                LoginAnswer(&impl_->token, [done](std::optional<Login> login, const CloudError& e) {
                    // Only the account goes to the caller; the token stays inside the service for
                    // later requests.
                    login ? done(login->entity, e) : done(std::nullopt, e);
                }));
}

void HttpCloudService::LoginWithEmail(const std::string& email, const std::string& password, Reply<Login> done) {
    // Not repeatable, so a single failed attempt is reported straight away.
    impl_->Send("POST", "/v1/login/email", json{{"email", email}, {"password", password}}.dump(), false, kJson,
                LoginAnswer(&impl_->token, std::move(done)));
}

void HttpCloudService::RegisterUser(const std::string& email, const std::string& password, const std::string& userName,
                                    Reply<Login> done) {
    impl_->Send("POST", "/v1/register", json{{"email", email}, {"password", password}, {"user_name", userName}}.dump(),
                false, kJson, LoginAnswer(&impl_->token, std::move(done)));
}

void HttpCloudService::LoginWithToken(const std::string& loginToken, Reply<EntityKey> done) {
    // Set before Send(), which copies it into the job as the bearer header; the request has no
    // body.
    impl_->token = loginToken;
    impl_->Send("POST", "/v1/login/token", "", true, kJson, [this, done, loginToken](const Answer& a) {
        CloudError e;
        auto j = Success(a, &e);
        auto entity = j ? Entity(*j) : std::nullopt;
        if (!entity) {
            // Another login may have replaced the token while this request was under way, and that
            // one must survive this failure.
            if (impl_->token == loginToken) impl_->token.clear();
            return done(std::nullopt, j ? CloudError{0, "no account in the answer"} : e);
        }
        done(entity, {});
    });
}

void HttpCloudService::RevokeLogin(Done done) {
    impl_->Send("POST", "/v1/logout", "", false, kJson, OkAnswer(done));
    // Cleared after Send(), because the logout request itself has to carry the token.
    impl_->token.clear();
}

void HttpCloudService::ForgetCredentials() { impl_->token.clear(); }

// The account argument is unused here; the bearer token is what the request carries to tell whose
// files are meant.
void HttpCloudService::ListFiles(const EntityKey&, Reply<std::vector<CloudFileInfo>> done) {
    impl_->Send("GET", "/v1/files", "", true, kJson, [done](const Answer& a) {
        CloudError e;
        auto j = Success(a, &e);
        if (!j) return done(std::nullopt, e);
        auto it = j->find("files");
        if (it == j->end() || !it->is_array()) return done(std::nullopt, CloudError{0, "no file list in the answer"});
        std::vector<CloudFileInfo> files;
        for (const auto& f : *it) {
            auto name = f.is_object() ? Text(f, "name") : std::nullopt;
            auto url = f.is_object() ? Text(f, "download_url") : std::nullopt;
            // One malformed entry fails the whole list, so the caller never takes a partial list
            // for a complete one. An empty array is a success with no files.
            if (!name || !url) return done(std::nullopt, CloudError{0, "a listed file has no name or address"});
            files.push_back({*name, *url});
        }
        done(files, {});
    });
}

void HttpCloudService::MakeShortLink(const std::string& longLink, Reply<std::string> done) {
    // The same long link always gets the same code, so the call may be repeated.
    impl_->Send("POST", "/v1/links", nlohmann::json{{"url", longLink}}.dump(), true, kJson, [done](const Answer& a) {
        CloudError e;
        auto j = Success(a, &e);
        auto url = j ? Text(*j, "short_url") : std::nullopt;
        if (!url) return done(std::nullopt, j ? CloudError{0, "no short link in the answer"} : e);
        done(url, {});
    });
}

// First step of an upload: the address returned here is the one to pass to HttpPut(), after which
// FinalizeUpload() or AbortUpload() closes it.
void HttpCloudService::InitiateUpload(const EntityKey&, const std::string& fileName, Reply<std::string> done) {
    impl_->Send("POST", "/v1/files/" + Escaped(fileName) + "/initiate", "", false, kJson, [done](const Answer& a) {
        CloudError e;
        auto j = Success(a, &e);
        auto url = j ? Text(*j, "upload_url") : std::nullopt;
        if (!url) return done(std::nullopt, j ? CloudError{0, "no upload address in the answer"} : e);
        done(url, {});
    });
}

void HttpCloudService::FinalizeUpload(const EntityKey&, const std::string& fileName, Done done) {
    impl_->Send("POST", "/v1/files/" + Escaped(fileName) + "/finalize", "", false, kJson, OkAnswer(done));
}

void HttpCloudService::AbortUpload(const EntityKey&, const std::string& fileName, Done done) {
    impl_->Send("POST", "/v1/files/" + Escaped(fileName) + "/abort", "", true, kJson, OkAnswer(done));
}

// The body is returned as raw bytes, without JSON parsing, and is subject to the same size cap as
// every answer.
void HttpCloudService::HttpGet(const std::string& url, Reply<std::string> done) {
    impl_->Send("GET", url, "", true, kBytes, [done](const Answer& a) {
        if (a.transportError.empty() && a.status == 200) return done(a.body, {});
        done(std::nullopt, ErrorOf(a));
    });
}

// Takes a path on the service or a full address. The bytes are copied into the job, so the
// caller's buffer may go once this returns.
void HttpCloudService::HttpPut(const std::string& url, const std::string& bytes, Done done) {
    impl_->Send("PUT", url, bytes, true, kBytes, OkAnswer(done));
}

}  // namespace rieles::cloud
