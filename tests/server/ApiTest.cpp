// The back-end's routes against both stores: the API document's examples, account isolation, hostile
// requests, time limits and rate limits; several servers on one PostgreSQL; the program itself.

#include "server/ServerSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <sys/wait.h>

namespace rieles::server::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The cluster is a function-local static, so it starts on the first call and later calls reuse it.
// A failed start is remembered too: each later call adds a test failure with the same reason and
// returns null. `why` has to be declared before `cluster`, whose initializer writes to it.
PgCluster* Postgres() {
    static std::string why;
    static std::unique_ptr<PgCluster> cluster = PgCluster::Start(&why);
    if (!cluster) ADD_FAILURE() << why;
    return cluster.get();
}

class ApiTest : public ::testing::TestWithParam<std::string> {
protected:
    TempDir data;
    // Test time in seconds, moved by hand instead of waiting. It is atomic because the server's
    // threads can read it through the clock while the test thread advances it.
    std::atomic<int64_t> now{1'800'000'000};

    // Each call for "postgres" makes a new database, so a test starts with an empty store, and
    // servers meant to share one must get copies of a single result. The clock lambda captures the
    // fixture, so a server must not outlive it; servers held in the test body's locals are
    // destroyed first.
    ServerOptions Options() {
        ServerOptions o;
        o.dataDir = data.path.string();
        o.threads = 8;
        o.dbConnections = 4;
        o.clock = [this] { return now.load(); };
        if (GetParam() == "postgres") {
            // Without a cluster the option keeps its default; `Postgres()` has already marked the
            // test as failed.
            if (auto* pg = Postgres()) o.postgres = pg->NewDatabase();
        }
        return o;
    }

    // The check is an EXPECT because gtest's ASSERT macros work only in functions returning void.
    // The server is therefore handed back even when it did not come up, with its error in the test
    // output.
    std::unique_ptr<LocalServer> Start(ServerOptions o) {
        auto s = std::make_unique<LocalServer>(std::move(o));
        EXPECT_TRUE(s->Ok()) << s->Error();
        return s;
    }
};

struct Player {
    std::string token, id;
};

// Logs in with a device id. Repeating an id leads to the same account with another token, which
// the isolation test relies on after its logout.
Player Device(int port, const std::string& deviceId) {
    Answer a = Call(port, "POST", "/v1/login/device", json{{"device_id", deviceId}}.dump());
    EXPECT_EQ(a.status, 200) << a.body;
    json j = a.Json();
    // Reading a missing token as a string would throw, so a refused login gives an empty `Player`
    // and the EXPECT above reports the cause.
    if (!j.is_object() || !j.contains("token")) return {};
    return {j["token"], j["entity"]["id"]};
}

// Initiate, put, finalize; answers the status of the first step that failed (200 when all went through).
int Upload(int port, const Player& p, const std::string& name, const std::string& bytes) {
    Answer a = Call(port, "POST", "/v1/files/" + name + "/initiate", "", p.token);
    if (a.status != 200) return a.status;
    // The PUT carries no token: the address handed out by initiate is what admits it. The address
    // expires and is tied to one account, as the tests below check.
    a = Call(port, "PUT", a.Json()["upload_url"].get<std::string>(), bytes);
    if (a.status != 200) return a.status;
    return Call(port, "POST", "/v1/files/" + name + "/finalize", "", p.token).status;
}

// Lists the account's files and downloads each one through its own address, so comparing the map
// checks names and contents together. A failed download still leaves its answer's body in the map,
// after the failed status check.
std::map<std::string, std::string> Files(int port, const Player& p) {
    std::map<std::string, std::string> out;
    Answer list = Call(port, "GET", "/v1/files", "", p.token);
    EXPECT_EQ(list.status, 200) << list.body;
    const json listed = list.Json();
    for (const auto& f : listed["files"]) {
        Answer bytes = Call(port, "GET", f["download_url"].get<std::string>());
        EXPECT_EQ(bytes.status, 200);
        out[f["name"].get<std::string>()] = bytes.body;
    }
    return out;
}

// Gives 0 when the body is not a JSON object or has no "error", so a 0 in an expectation stands
// for an answer without an error.
int ErrorCode(const Answer& a) {
    json j = a.Json();
    return j.is_object() && j.contains("error") ? j["error"].value("code", 0) : 0;
}

TEST_P(ApiTest, DocumentExamplesHold) {
    auto server = Start(Options());
    auto examples = ReadExamples(ApiDocument());
    // Guards against an empty pass: if the document stopped yielding examples, the run below would
    // have nothing to check.
    ASSERT_GT(examples.size(), 20u);
    std::map<std::string, std::string> values;
    // The examples share `values`: what one answer yields is kept there under a name, and the
    // checks below read it back.
    RunExamples(server->Port(), examples, values);
    // Tokens and entities taken from the answers are distinct where they must be.
    EXPECT_NE(values["device_entity"], values["email_entity"]);
    EXPECT_NE(values["email_token"], values["second_email_token"]);
}

TEST_P(ApiTest, NoRequestReachesAnotherAccount) {
    auto server = Start(Options());
    const int port = server->Port();
    Player a = Device(port, "device-of-player-a"), b = Device(port, "device-of-player-b");
    ASSERT_NE(a.id, b.id);
    ASSERT_EQ(Upload(port, a, "SaveCloud.dat", "A's save"), 200);

    // Every file operation B makes, even naming A in the body, works on B's account only.
    const std::string naming = json{{"account", a.id}, {"entity", {{"id", a.id}}}}.dump();
    EXPECT_TRUE(Files(port, b).empty());
    EXPECT_EQ(Call(port, "POST", "/v1/files/SaveCloud.dat/abort", naming, b.token).status, 200);
    // A has a stored file of this name and B has started no upload, so this code shows that the
    // request was judged by B's token and not by the account named in the body.
    EXPECT_EQ(ErrorCode(Call(port, "POST", "/v1/files/SaveCloud.dat/finalize", naming, b.token)), 1202);
    ASSERT_EQ(Upload(port, b, "SaveCloud.dat", "B's save"), 200);
    EXPECT_EQ(Call(port, "POST", "/v1/logout", naming, b.token).status, 200);
    EXPECT_EQ(Call(port, "GET", "/v1/files", "", b.token).status, 401);

    // B's addresses with A's account put in are refused.
    Player b2 = Device(port, "device-of-player-b");
    // Logout ended the token but not the account: the same device id comes back to the same
    // entity, with B's file still in it.
    EXPECT_EQ(b2.id, b.id);
    std::string down = Call(port, "GET", "/v1/files", "", b2.token).Json()["files"][0]["download_url"];
    // This upload is opened only to get an address and is never finalized, so B's stored file must
    // still read "B's save" at the end.
    std::string up = Call(port, "POST", "/v1/files/SaveCloud.dat/initiate", "", b2.token).Json()["upload_url"];
    // Changes only the account id and leaves the rest of the address as issued. If the id were not
    // in the address, `find` would give npos and `replace` would throw, so an unchanged address
    // cannot slip through.
    auto swap = [&](std::string url) { return url.replace(url.find(b.id), b.id.size(), a.id); };
    EXPECT_EQ(ErrorCode(Call(port, "GET", swap(down))), 1203);
    EXPECT_EQ(ErrorCode(Call(port, "PUT", swap(up), "B writes over A")), 1203);

    EXPECT_EQ(Files(port, a), (std::map<std::string, std::string>{{"SaveCloud.dat", "A's save"}}));
    EXPECT_EQ(Files(port, b2), (std::map<std::string, std::string>{{"SaveCloud.dat", "B's save"}}));
}

TEST_P(ApiTest, HostileRequestsGetTheirCodes) {
    auto server = Start(Options());
    const int port = server->Port();
    Player a = Device(port, "device-of-player-a");
    ASSERT_EQ(Upload(port, a, "SaveCloud.dat", "A's save"), 200);
    // Opens an upload so that the oversize rows have a valid address to write to. It stays
    // unfinished, so Other.dat must not show up in the final listing.
    const std::string up = Call(port, "POST", "/v1/files/Other.dat/initiate", "", a.token).Json()["upload_url"];
    const std::string sql = "x'); DROP TABLE files; --";

    struct Case {
        const char* what;
        std::string method, target, body;
        bool withToken;
        int status, code;
    };
    // The rows run in order against one server. Sizes are chosen around limits: `17 << 10` is
    // 17408 bytes of padding, `(1 << 20) + 1` is one byte more than 1 MiB, and the long name has
    // 101 characters. Rows expecting 200 and code 0 hold SQL-like text that is legal in that field
    // and must be stored as plain data. An encoded slash misses the route (404), while encoded
    // dots reach the name check (400).
    const Case cases[] = {
        {"no token", "GET", "/v1/files", "", false, 401, 1100},
        {"malformed JSON", "POST", "/v1/login/device", "{\"device_id\": ", false, 400, 1000},
        {"JSON that is not an object", "POST", "/v1/login/email", "[\"a@b.c\", \"pw\"]", false, 400, 1000},
        {"a number where a text goes", "POST", "/v1/login/device", "{\"device_id\": 12345678}", false, 400, 1000},
        {"oversize JSON body", "POST", "/v1/login/device",
         json{{"device_id", "abcdefgh"}, {"pad", std::string(17 << 10, 'x')}}.dump(), false, 413, 1001},
        {"oversize file", "PUT", up, std::string((1 << 20) + 1, 's'), false, 413, 1001},
        {"body past every cap", "PUT", up, std::string((2 << 20), 's'), false, 413, 1001},
        {"dot name", "POST", "/v1/files/./initiate", "", true, 400, 1200},
        {"dot-dot name", "POST", "/v1/files/../initiate", "", true, 400, 1200},
        {"hidden name", "POST", "/v1/files/.save/initiate", "", true, 400, 1200},
        {"encoded slash", "POST", "/v1/files/..%2F..%2Fetc%2Fpasswd/initiate", "", true, 404, 1002},
        {"encoded dots", "POST", "/v1/files/%2e%2e/initiate", "", true, 400, 1200},
        {"long name", "POST", "/v1/files/" + std::string(101, 'n') + "/initiate", "", true, 400, 1200},
        {"SQL-like file name", "POST", "/v1/files/x'%3B%20DROP%20TABLE%20files%3B--/initiate", "", true, 400, 1200},
        {"SQL-like e-mail", "POST", "/v1/login/email", json{{"email", "x'OR'1'='1@a.b"}, {"password", sql}}.dump(),
         false, 401, 1101},
        {"SQL-like e-mail with a space", "POST", "/v1/login/email",
         json{{"email", sql + "@a.b"}, {"password", sql}}.dump(), false, 400, 1103},
        {"SQL-like register", "POST", "/v1/register",
         json{{"email", "ok@a.b"}, {"password", sql}, {"user_name", sql}}.dump(), false, 200, 0},
        {"SQL-like device id", "POST", "/v1/login/device", json{{"device_id", sql}}.dump(), false, 200, 0},
        {"SQL-like link", "POST", "/v1/links", json{{"url", "https://a.b/level?base64=" + sql}}.dump(), true, 400,
         1400},
        {"unknown short link", "GET", "/v1/links/nothing", "", false, 404, 1401},
        {"unsigned address", "GET", "/v1/blob/" + a.id + "/SaveCloud.dat", "", false, 403, 1203},
        {"address with a wrong signature", "GET", "/v1/blob/" + a.id + "/SaveCloud.dat?expires=1900000000&sig=00",
         "", false, 403, 1203},
        {"unknown route", "GET", "/v1/accounts", "", true, 404, 1002},
    };
    for (const auto& c : cases) {
        // Names the row in every failure message; the checks in the loop would otherwise all point
        // at the same two lines.
        SCOPED_TRACE(c.what);
        Answer r = Call(port, c.method, c.target, c.body, c.withToken ? a.token : "");
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(ErrorCode(r), c.code) << r.body;
    }
    // Also shows that the files table survived the SQL-like rows and that none of the refused
    // writes changed the stored save.
    EXPECT_EQ(Files(port, a), (std::map<std::string, std::string>{{"SaveCloud.dat", "A's save"}}));
    // Nothing but the store was written.
    for (const auto& e : fs::directory_iterator(data.path))
        EXPECT_EQ(e.path().filename().string().rfind("rieles.sqlite3", 0), 0u) << e.path();
}

// Each limit is crossed by one second, counted from the start: at 101 the addresses (100) are
// over, at 301 the pending upload (300), at 1001 the token (1000). The limits must keep this
// order, since each step uses what has not expired yet.
TEST_P(ApiTest, TimeLimitsEnd) {
    ServerOptions o = Options();
    o.deviceTokenSeconds = 1000;
    o.addressSeconds = 100;
    o.uploadSeconds = 300;
    o.loginsPerAddressPerMinute = 3;
    o.loginsPerAccountPerWindow = 2;
    auto server = Start(o);
    const int port = server->Port();
    Player a = Device(port, "device-of-player-a");
    ASSERT_EQ(Upload(port, a, "SaveCloud.dat", "first"), 200);
    const std::string down = Call(port, "GET", "/v1/files", "", a.token).Json()["files"][0]["download_url"];
    const std::string up = Call(port, "POST", "/v1/files/SaveCloud.dat/initiate", "", a.token).Json()["upload_url"];

    now += 101;  // addresses expired; the upload still pending
    EXPECT_EQ(ErrorCode(Call(port, "GET", down)), 1203);
    EXPECT_EQ(ErrorCode(Call(port, "PUT", up, "late")), 1203);
    // At 101 seconds the upload begun at the start still has 199 to run, so a second initiate for
    // the same name is refused even though its address is dead.
    EXPECT_EQ(ErrorCode(Call(port, "POST", "/v1/files/SaveCloud.dat/initiate", "", a.token)), 1350);
    now += 200;  // the pending upload has run out: a new one starts
    EXPECT_EQ(Upload(port, a, "SaveCloud.dat", "second"), 200);
    now += 700;  // the token has run out
    EXPECT_EQ(ErrorCode(Call(port, "GET", "/v1/files", "", a.token)), 1100);

    // Rate limits: per e-mail account, then per address; both end with their window.
    const auto login = [&](const std::string& email) {
        return Call(port, "POST", "/v1/login/email", json{{"email", email}, {"password", "guess"}}.dump());
    };
    EXPECT_EQ(ErrorCode(login("ana@example.org")), 1101);
    // The capitals must count against the same account: this is its second attempt, which makes
    // the next one the third and over the limit of 2.
    EXPECT_EQ(ErrorCode(login("ANA@example.org")), 1101);
    Answer limited = login("ana@example.org");
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(ErrorCode(limited), 1429);
    EXPECT_FALSE(limited.Header("Retry-After").empty());
    // This e-mail has no earlier attempts, so only the per-address limit of 3 can refuse it. The
    // refused third attempt counts towards that limit as well.
    EXPECT_EQ(ErrorCode(login("bob@example.org")), 1429);  // the fourth from this address in the minute
    now += 15 * 60;
    EXPECT_EQ(ErrorCode(login("ana@example.org")), 1101);
}

TEST_P(ApiTest, SeveralServersShareOneStore) {
    if (GetParam() != "postgres") GTEST_SKIP() << "one SQLite file belongs to one machine";
    ServerOptions o = Options();
    // Both servers get copies of the same options and so the same database; calling `Options()`
    // for each would give them separate ones.
    auto one = Start(o), two = Start(o);
    Player a = Device(one->Port(), "device-of-player-a");
    ASSERT_EQ(Device(two->Port(), "device-of-player-a").id, a.id);
    // The steps alternate between the servers on purpose: the token, the pending upload, the
    // signed address and the stored bytes each have to be valid on a server other than the one
    // that made them. State kept only in one server's memory would break the chain.
    Answer init = Call(one->Port(), "POST", "/v1/files/SaveCloud.dat/initiate", "", a.token);
    EXPECT_EQ(ErrorCode(Call(two->Port(), "POST", "/v1/files/SaveCloud.dat/initiate", "", a.token)), 1350);
    EXPECT_EQ(Call(two->Port(), "PUT", init.Json()["upload_url"].get<std::string>(), "via two").status, 200);
    EXPECT_EQ(Call(one->Port(), "POST", "/v1/files/SaveCloud.dat/finalize", "", a.token).status, 200);
    EXPECT_EQ(Files(two->Port(), a), (std::map<std::string, std::string>{{"SaveCloud.dat", "via two"}}));
}

// The parameter doubles as the test name's suffix, so a new store name may hold only letters,
// digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Stores, ApiTest, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

// Runs the built executable instead of a server inside the test process, so option parsing, folder
// creation and start-up are covered as well.
TEST(ServerProgram, HelpHealthAndStop) {
    const std::string program = std::string(RIELES_BUILD_DIR) + "/src/server/rieles-server";
    FILE* help = popen((program + " --help").c_str(), "r");
    ASSERT_TRUE(help);
    std::string text;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, help)) text.append(buf, n);
    // `pclose` gives the wait status, which is 0 only for a normal exit with code 0. The output is
    // read to its end first so that the program is not cut off while writing.
    EXPECT_EQ(pclose(help), 0);
    for (const char* option : {"--data-dir", "--listen", "--postgres", "--public-url", "--tls-cert", "--tls-key",
                               "--threads", "--db-connections", "--logins-per-minute", "--logins-per-account"})
        EXPECT_NE(text.find(option), std::string::npos) << option;

    TempDir data;
    ServerProcess server({"--data-dir", (data.path / "store").string()});
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    Answer health = Call(server.Port(), "GET", "/health");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.Json()["store"], "sqlite");
    // The "store" folder does not exist beforehand, so the program makes it, and it must be open
    // to its owner alone (0700).
    EXPECT_EQ(fs::status(data.path / "store").permissions() & fs::perms::all, fs::perms::owner_all);
    server.Kill(SIGTERM);
}

TEST(ServerProgram, SpeaksHttpsWithACertificate) {
    TempDir data;
    const std::string cert = (data.path / "cert.pem").string(), key = (data.path / "key.pem").string();
    // The certificate signs itself, so the client can use the same file as its CA. The
    // subjectAltName entry is needed because the client connects by IP address and checks the
    // certificate against it.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                             "subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << "openssl (scripts/install-deps installs it) made no certificate";
    ServerProcess server({"--data-dir", (data.path / "store").string(), "--tls-cert", cert, "--tls-key", key});
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    httplib::SSLClient tls("127.0.0.1", server.Port());
    tls.set_ca_cert_path(cert.c_str());
    tls.enable_server_certificate_verification(true);
    auto health = tls.Get("/health");
    ASSERT_TRUE(health) << httplib::to_string(health.error());
    EXPECT_EQ(health->status, 200);
    // Status 0 stands for no HTTP answer at all, as opposed to an error sent by the server.
    EXPECT_EQ(Call(server.Port(), "GET", "/health").status, 0) << "no plain HTTP on the TLS port";
}

TEST(ServerSecrets, PasswordsTokensAndDeviceIdsAreNotKeptInTheClear) {
    TempDir data;
    std::string token, deviceToken;
    const std::string password = "tren-de-medianoche-42", device = "device-id-in-the-clear";
    {
        // The inner block ends the server before the files are read, so the search below sees the
        // store as it was left after shutdown.
        ServerOptions o;
        o.dataDir = data.path.string();
        LocalServer server(o);
        ASSERT_TRUE(server.Ok()) << server.Error();
        Answer r = Call(server.Port(), "POST", "/v1/register",
                        json{{"email", "ana@example.org"}, {"password", password}, {"user_name", "user100"}}.dump());
        ASSERT_EQ(r.status, 200);
        token = r.Json()["token"];
        deviceToken = Device(server.Port(), device).token;
    }
    std::string bytes;
    // Joins all files of the folder, so a secret left in a journal beside the database would be
    // found too.
    for (const auto& e : fs::directory_iterator(data.path)) {
        std::ifstream in(e.path(), std::ios::binary);
        bytes += std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Proves that the search looks at real account data: the password's Argon2id hash has to be
    // there, otherwise finding no secrets would mean nothing.
    EXPECT_NE(bytes.find("$argon2id$"), std::string::npos);
    for (const std::string& secret : {password, token, deviceToken, device})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace rieles::server::test
