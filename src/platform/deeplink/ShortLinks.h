#pragma once
// The door to a short-link maker: a long level link in, a short link out, answered on the main loop. The
// desktop form asks the game's own server through `ask` (the back-end client); when no server is configured
// or it cannot be reached, the answer is the long link itself with a warning, so sharing always works. The
// fake answers as the test scripts it.

#include <functional>
#include <string>
#include <vector>

namespace rieles::platform {

struct ShortLinkResult {
    enum class Status { Ok, Cancelled, Failed };
    Status status = Status::Ok;
    std::string link;
    std::vector<std::string> warnings;
    std::string error;
};

class IShortLinks {
public:
    virtual ~IShortLinks() = default;
    virtual void Make(const std::string& longLink, std::function<void(ShortLinkResult)> done) = 0;
};

class ServerShortLinks final : public IShortLinks {
public:
    // Asks the server; calls back on the main loop with (ok, short link or the reason).
    using Ask = std::function<void(const std::string& longLink, std::function<void(bool, std::string)>)>;
    Ask ask;
    void Make(const std::string& longLink, std::function<void(ShortLinkResult)> done) override {
        if (!ask) {
            done({ShortLinkResult::Status::Ok, longLink, {"no short-link server is configured; sharing the long link"}, {}});
            return;
        }
        ask(longLink, [longLink, done](bool ok, std::string answer) {
            if (ok)
                done({ShortLinkResult::Status::Ok, answer, {}, {}});
            else
                done({ShortLinkResult::Status::Ok, longLink, {"the short-link server did not answer (" + answer + "); sharing the long link"}, {}});
        });
    }
};

class FakeShortLinks final : public IShortLinks {
public:
    ShortLinkResult next;  // what the next answer is (its link defaults to the long link)
    std::vector<std::string> asked;
    void Make(const std::string& longLink, std::function<void(ShortLinkResult)> done) override {
        asked.push_back(longLink);
        ShortLinkResult r = next;
        if (r.link.empty()) r.link = longLink;
        done(r);
    }
};

}  // namespace rieles::platform
