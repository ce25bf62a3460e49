// The browser debugger's routes: the page, the JSON views, the picture that
// is encoded away from the frame, the token and the debugger's POSTs.
#include "net/debug/debug_actor.h"
#include "net/debug/debug_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <map>
#include <tuple>

namespace velnora::test {
namespace {

using JSON = nlohmann::json;

// Records controls and breakpoint changes and returns false from both, yet the control test
// expects 200 for them, so the answer does not follow that result. variable prefixes v: so a body
// shows which name was looked up.
class CTarget : public IDebugTarget {
public:
    std::vector<std::pair<std::string, std::string>> vars = { { "g.a", "1" } };
    std::vector<CONTROL> controls;
    std::vector<std::tuple<std::string, int32_t, bool>> breakpointsSet;
    // screenPng hands out a future that stays pending until a test sets the picture, holding back
    // the actor's answer meanwhile.
    std::promise<std::string> picture;
    std::shared_future<std::string> pictureFuture = picture.get_future().share();
    // Starts at 99 so a test can see the after value the route passed.
    uint64_t logAfter = 99;

    std::vector<std::pair<std::string, std::string>> variables() override { return vars; }
    std::optional<std::string> variable(const std::string& name) override { return "v:" + name; }
    std::vector<std::pair<std::string, int32_t>> trace() override { return {}; }
    std::string memoryLayer() override { return "0\n0\n0\n"; }
    std::optional<std::string> readFile(const std::string& name) override
    {
        if (name == "root/velnora/index.html")
            return "the game's own page";
        return std::nullopt;
    }
    std::string runLua(const std::string&, const std::string&) override { return {}; }
    int64_t unixTime() override { return 946684800; }
    std::optional<CDebugState> state() override
    {
        CDebugState state;
        state.status = 1;
        state.statusName = "click wait";
        state.waits = { "click", "time" };
        state.stack = { { "sub.iet", 4 }, { "main.iet", 2 } };
        state.breakpoints = { { "sub.iet", 7 } };
        state.frame = 42;
        state.width = 800;
        state.height = 600;
        return state;
    }
    std::vector<CDebugLayer> layers() override
    {
        // The parent sets only path, kind and children, so its other fields keep their defaults.
        CDebugLayer child { .path = "bg.face", .kind = "layer", .visible = false, .left = 3, .top = 4,
                            .width = 10, .height = 20, .alpha = 0.5f, .mode = 2 };
        return { { .path = "bg", .kind = "container", .children = { child } } };
    }
    std::shared_future<std::string> screenPng() override { return pictureFuture; }
    std::vector<CDebugLogLine> log(uint64_t after) override
    {
        logAfter = after;
        // The serial is after plus one, so ?after=17 must come back as serial 18.
        return { { after + 1, 2, "warning \"quoted\"" } };
    }
    std::optional<std::string> scenarioText(const std::string& file) override
    {
        if (file == "main.iet")
            return "[stop]\n";
        return std::nullopt;
    }
    bool control(CONTROL what) override
    {
        controls.push_back(what);
        return false;
    }
    bool setBreakpoint(const std::string& file, int32_t line, bool on) override
    {
        breakpointsSet.emplace_back(file, line, on);
        return false;
    }
};

// One parsed answer; header returns an empty string for a header that is absent.
struct CAnswer {
    std::string status;
    std::map<std::string, std::string> headers;
    std::string body;
    std::string header(const std::string& name) const
    {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Every answer the actor has queued, in order.
std::vector<CAnswer> answers(CDebugActor& actor)
{
    std::string all;
    for (std::string_view piece; !(piece = actor.nextOutput()).empty();) {
        all += piece;
        actor.sent(piece.size());
    }
    std::vector<CAnswer> list;
    while (!all.empty()) {
        const size_t split = all.find("\r\n\r\n");
        if (split == std::string::npos)
            break;
        CAnswer answer;
        const std::string head = all.substr(0, split + 2);
        answer.status = head.substr(0, head.find("\r\n"));
        for (size_t at = head.find("\r\n") + 2; at < head.size();) {
            const size_t end = head.find("\r\n", at);
            const std::string line = head.substr(at, end - at);
            // The name runs up to the first colon; the value starts two characters after it, past
            // the colon and one space.
            answer.headers[line.substr(0, line.find(':'))] = line.substr(line.find(':') + 2);
            at = end + 2;
        }
        const size_t length = std::stoul(answer.header("Content-Length"));
        answer.body = all.substr(split + 4, length);
        all.erase(0, split + 4 + length);
        list.push_back(std::move(answer));
    }
    return list;
}

// Sends one request and returns its first answer, or an empty one if nothing was queued.
CAnswer ask(CDebugActor& actor, const std::string& request)
{
    actor.receive(request.data(), request.size());
    std::vector<CAnswer> list = answers(actor);
    return list.empty() ? CAnswer {} : list.front();
}

const std::string OWN = "Host: 127.0.0.1:8080\r\n";

// Requests carry the actor's own Host by default so the host check passes.
std::string get(const std::string& path, const std::string& headers = OWN)
{
    return "GET " + path + " HTTP/1.1\r\n" + headers + "\r\n";
}

std::string post(const std::string& path, const std::string& body, const std::string& headers)
{
    return "POST " + path + " HTTP/1.1\r\n" + OWN + headers + "Content-Length: " + std::to_string(body.size())
        + "\r\n\r\n" + body;
}

// The current file and line come from the stack's first entry, the child layer carries every key,
// and both an unknown source file and an unknown route answer 404.
TEST(DebuggerRoutes, ViewsAnswerJson)
{
    CTarget target;
    CDebugActor actor("127.0.0.1", target, "root", CDebugAccess { "secret", "" });

    CAnswer state = ask(actor, get("/velnora/api/state"));
    ASSERT_EQ(state.status, "HTTP/1.1 200 OK");
    EXPECT_EQ(state.header("Content-Type"), "application/json");
    const JSON s = JSON::parse(state.body);
    EXPECT_EQ(s["status"], 1);
    EXPECT_EQ(s["statusName"], "click wait");
    EXPECT_EQ(s["waits"], JSON({ "click", "time" }));
    EXPECT_EQ(s["file"], "sub.iet") << "the current position is the stack's first entry";
    EXPECT_EQ(s["line"], 4);
    EXPECT_EQ(s["stack"][1], JSON({ { "file", "main.iet" }, { "line", 2 } }));
    EXPECT_EQ(s["breakpoints"][0]["line"], 7);
    EXPECT_EQ(s["frame"], 42);
    EXPECT_EQ(s["width"], 800);
    EXPECT_EQ(s["height"], 600);

    const JSON layers = JSON::parse(ask(actor, get("/velnora/api/layers")).body)["layers"];
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0]["path"], "bg");
    const JSON face = layers[0]["children"][0];
    // Every key must be present on the child layer, including children when it has none.
    for (const char* key : { "path", "kind", "visible", "left", "top", "width", "height", "alpha", "children" })
        EXPECT_TRUE(face.contains(key)) << key;
    EXPECT_EQ(face["path"], "bg.face");
    EXPECT_EQ(face["visible"], false);
    EXPECT_EQ(face["alpha"], 0.5);
    EXPECT_EQ(face["mode"], 2);

    const JSON log = JSON::parse(ask(actor, get("/velnora/api/log?after=17")).body)["lines"];
    EXPECT_EQ(target.logAfter, 17u);
    EXPECT_EQ(log[0]["text"], "warning \"quoted\"");
    EXPECT_EQ(log[0]["serial"], 18);

    // %2E must be decoded to a dot before the name reaches scenarioText.
    CAnswer source = ask(actor, get("/velnora/api/source?file=main%2Eiet"));
    EXPECT_EQ(source.body, "[stop]\n");
    EXPECT_EQ(ask(actor, get("/velnora/api/source?file=other.iet")).status, "HTTP/1.1 404");
    EXPECT_EQ(ask(actor, get("/velnora/api/nothing")).status, "HTTP/1.1 404");
}

// Each value must come back equal after JSON parsing. The last case holds bytes that are not
// UTF-8, so the loop stops before it and only checks that it is still a string.
TEST(DebuggerRoutes, VariablesAreEscapedUtf8Json)
{
    const std::pair<std::string, std::string> cases[] = {
        { "quote\"name", "back\\slash" },
        { "line", "one\ntwo\tthree" },
        { "control", std::string("a\x01z") },
        { "markup", "</script><b>" },
        { "not utf-8", std::string("\xff\xfe") },
    };
    CTarget target;
    target.vars.assign(std::begin(cases), std::end(cases));
    CDebugActor actor("127.0.0.1", target, "root");
    const CAnswer answer = ask(actor, get("/velnora/api/vars"));
    EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff");
    // Parsing without exceptions lets a malformed body fail the ASSERT with the body printed.
    const JSON vars = JSON::parse(answer.body, nullptr, false);
    ASSERT_TRUE(vars.is_object()) << answer.body;
    for (size_t i = 0; i + 1 < std::size(cases); ++i)
        EXPECT_EQ(vars[cases[i].first], cases[i].second) << cases[i].first;
    EXPECT_TRUE(vars["not utf-8"].is_string()) << "bytes that are no text still make a valid body";
}

// The debugger page, script and style are served by the actor itself with UTF-8 types and a
// self-only Content-Security-Policy. /velnora without a slash redirects, unknown files under
// /velnora/ are 404, and the Host check still applies.
TEST(DebuggerRoutes, ThePageIsBuiltIn)
{
    CTarget target;
    CDebugActor actor("127.0.0.1", target, "root");
    const CAnswer page = ask(actor, get("/velnora/"));
    EXPECT_EQ(page.status, "HTTP/1.1 200 OK");
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=UTF-8");
    EXPECT_NE(page.body.find("app.js"), std::string::npos);
    EXPECT_NE(page.header("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
    EXPECT_EQ(ask(actor, get("/velnora/app.js")).header("Content-Type"), "text/javascript; charset=UTF-8");
    EXPECT_EQ(ask(actor, get("/velnora/style.css")).header("Content-Type"), "text/css; charset=UTF-8");
    EXPECT_EQ(ask(actor, get("/velnora/index.html")).body, page.body);
    EXPECT_EQ(ask(actor, get("/velnora/missing.js")).status, "HTTP/1.1 404");
    const CAnswer bare = ask(actor, get("/velnora"));
    EXPECT_EQ(bare.status, "HTTP/1.1 301 Moved Permanently");
    EXPECT_EQ(bare.header("Location"), "/velnora/");
    EXPECT_EQ(ask(actor, get("/velnora/api/state", "Host: attacker.example\r\n")).status, "HTTP/1.1 403 Forbidden");
}

// Other local users reach loopback too, so no request gets the token back:
// /velnora/api/token is just another unknown path, whoever asks.
TEST(DebuggerRoutes, NoRouteHandsOutTheToken)
{
    // For every peer and set of headers, /velnora/api/token must answer exactly like an unknown
    // path, status and body alike, and must never contain the token.
    struct CCase {
        const char* what;
        const char* peer;
        std::string headers;
    };
    const CCase cases[] = {
        { "the page's own fetch", "127.0.0.1", OWN + "Sec-Fetch-Site: same-origin\r\n" },
        { "a tool without browser headers", "::1", OWN },
        { "typed into the address bar", "127.0.0.1", OWN + "Sec-Fetch-Site: none\r\n" },
        { "carrying the token itself", "127.0.0.1", OWN + "X-Velnora-Token: secret\r\n" },
        { "a rebound name", "127.0.0.1", "Host: attacker.example:8080\r\n" },
        { "no host", "127.0.0.1", "" },
        { "another origin", "127.0.0.1", OWN + "Origin: http://attacker.example\r\n" },
        { "a cross-site fetch", "127.0.0.1", OWN + "Sec-Fetch-Site: cross-site\r\n" },
        { "another machine", "192.168.1.5", OWN },
    };
    for (const CCase& c : cases) {
        CTarget target;
        CDebugActor actor(c.peer, target, "root", CDebugAccess { "secret", "*" });
        const CAnswer answer = ask(actor, get("/velnora/api/token", c.headers));
        // A second actor answers the unknown path, so nothing from the first request can affect
        // the comparison.
        CDebugActor other(c.peer, target, "root", CDebugAccess { "secret", "*" });
        const CAnswer unknown = ask(other, get("/velnora/api/nothing", c.headers));
        EXPECT_EQ(answer.body.find("secret"), std::string::npos) << c.what << ": " << answer.status;
        EXPECT_EQ(answer.status, unknown.status) << c.what;
        EXPECT_EQ(answer.body, unknown.body) << c.what;
    }
}

TEST(DebuggerRoutes, ControlsNeedTheTokenAndTheirOwnOrigin)
{
    using CONTROL = IDebugTarget::CONTROL;
    const std::string token = "X-Velnora-Token: secret\r\n";
    struct CCase {
        const char* what;
        std::string request;
        const char* status;
        std::vector<CONTROL> controls;
        std::vector<std::tuple<std::string, int32_t, bool>> breakpoints;
    };
    const CCase cases[] = {
        { "pause", post("/velnora/api/pause", "", token), "HTTP/1.1 200 OK", { IDebugTarget::CONTROL_PAUSE }, {} },
        { "step", post("/velnora/api/step", "1", token), "HTTP/1.1 200 OK", { IDebugTarget::CONTROL_STEP }, {} },
        { "continue", post("/velnora/api/continue", "", token), "HTTP/1.1 200 OK",
          { IDebugTarget::CONTROL_CONTINUE }, {} },
        { "without the token", post("/velnora/api/pause", "", ""), "HTTP/1.1 403 Forbidden", {}, {} },
        { "a wrong token", post("/velnora/api/pause", "", "X-Velnora-Token: secreT\r\n"), "HTTP/1.1 403 Forbidden",
          {}, {} },
        { "from another origin", post("/velnora/api/pause", "", token + "Origin: http://attacker.example\r\n"),
          "HTTP/1.1 403 Forbidden", {}, {} },
        { "cross-site", post("/velnora/api/step", "", token + "Sec-Fetch-Site: cross-site\r\n"),
          "HTTP/1.1 403 Forbidden", {}, {} },
        { "a breakpoint", post("/velnora/api/breakpoint", R"({"file":"a.iet","line":3,"on":true})", token),
          "HTTP/1.1 200 OK", {}, { { "a.iet", 3, true } } },
        { "a breakpoint cleared", post("/velnora/api/breakpoint", R"({"file":"a.iet","line":3,"on":false})", token),
          "HTTP/1.1 200 OK", {}, { { "a.iet", 3, false } } },
        { "a breakpoint without a line", post("/velnora/api/breakpoint", R"({"file":"a.iet"})", token),
          "HTTP/1.1 400 Bad Request", {}, {} },
        { "a breakpoint at line 0", post("/velnora/api/breakpoint", R"({"file":"a.iet","line":0})", token),
          "HTTP/1.1 400 Bad Request", {}, {} },
        { "a breakpoint that is no JSON", post("/velnora/api/breakpoint", "{file", token),
          "HTTP/1.1 400 Bad Request", {}, {} },
        { "a breakpoint without the token", post("/velnora/api/breakpoint", R"({"file":"a.iet","line":3})", ""),
          "HTTP/1.1 403 Forbidden", {}, {} },
        { "an unknown control", post("/velnora/api/jump", "", token), "HTTP/1.1 404", {}, {} },
    };
    for (const CCase& c : cases) {
        CTarget target;
        // A fresh target and actor per case keep controls recorded in one case out of the next.
        CDebugActor actor("127.0.0.1", target, "root", CDebugAccess { "secret", "" });
        EXPECT_EQ(ask(actor, c.request).status, c.status) << c.what;
        EXPECT_EQ(target.controls, c.controls) << c.what;
        EXPECT_EQ(target.breakpointsSet, c.breakpoints) << c.what;
    }
}

// Two pipelined requests go in, the picture first, then /var/a. While the picture's future is
// pending, resume queues nothing, not even the later answer, so answers leave in request order.
// Once the picture is set, the next resume queues both.
TEST(DebuggerRoutes, ThePictureIsAnsweredWhenEncodedAndLaterRequestsWait)
{
    CTarget target;
    CDebugActor actor("127.0.0.1", target, "root");
    const std::string requests = get("/velnora/api/screen.png") + get("/var/a");
    actor.receive(requests.data(), requests.size());
    // resume has the actor retry its pending work; with the future still pending it has nothing to
    // send.
    actor.resume();
    EXPECT_TRUE(answers(actor).empty()) << "nothing before the picture, not even the next request's answer";
    target.picture.set_value("PNGBYTES");
    actor.resume();
    const std::vector<CAnswer> list = answers(actor);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].header("Content-Type"), "image/png");
    EXPECT_EQ(list[0].body, "PNGBYTES");
    EXPECT_EQ(list[1].body, "v:a");
}

// Paths outside /velnora/ still reach the target, and the target's own velnora/index.html never
// replaces the built-in page.
TEST(DebuggerRoutes, OtherPathsStayTheGames)
{
    CTarget target;
    CDebugActor actor("127.0.0.1", target, "root");
    EXPECT_EQ(ask(actor, get("/var/x")).body, "v:x");
    EXPECT_EQ(ask(actor, get("/velnora/index.html")).body.find("the game's own page"), std::string::npos)
        << "the debugger's page is under /velnora/";
}

} // namespace
} // namespace velnora::test
