// The web front of a design session through a real HTTP client: every route, the checks
// that keep other sites and other users out (token, Host, Origin), bodies that are too
// large or not a gesture, and the session left as it was by every refused request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "ide.h"
#include "script/gesture_script.h"
#include "session/design_session.h"
#include "session/gestures.h"
#include "session/session_json.h"
#include "support/command.h"
#include "support/files.h"
#include "web/design_server.h"
#include "web/pictures.h"
#include "web/web_json.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using json = nlohmann::ordered_json;
using testing::HasSubstr;
using testing::StartsWith;

// The CRLF endings matter because the refusal tests compare the saved file with this text byte for
// byte.
const char* const kPlainForm = "object Form1: TForm1\r\n  Caption = 'Form1'\r\nend\r\n";
// 32 lower-case hex digits, the same shape RandomToken gives. The refused table derives its wrong
// tokens from it: one with the last digit changed, a 16-digit prefix, and one with a digit too
// many.
const char* const kToken = "0123456789abcdef0123456789abcdef";

// A server on a plain form, run as idehost serve runs it: the session and its calls on a
// thread of their own (the IDE's main thread), the requests on the server's workers.
class WebServer : public testing::Test {
 protected:
  // Some tests call this a second time, after Stop(), to get a server with other options. It
  // therefore rebuilds everything it needs: the folder, the form file, the thread and the client.
  void SetUp() override {
    Dir = test_support::FreshTestFolder("web-test");
    Form = Dir / "Unit1.dfm";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the thread below opens it. Binary mode keeps the CRLF endings as they are.
    std::ofstream(Form, std::ios::binary) << kPlainForm;

    // Carries the port from the server thread to this one, or the exception if loading the
    // packages, opening the form or starting the server fails. Without it a failed start would
    // leave the test waiting.
    std::promise<int> started;
    std::future<int> port = started.get_future();
    Main = std::thread([this, &started] {
      try {
        // The IDE, the session and the server are locals of this thread, so they are built, used
        // and destroyed here, in reverse order of building. Tests reach the server only through
        // the Server pointer or over HTTP.
        host::Ide ide;
        ide.LoadDefaultPackages(IDE_BIN_DIR);
        host::session::DesignSession session(ide, Form);
        host::web::ServerOptions options;
        options.Token = kToken;
        // 1 KiB keeps the size tests small: the OversizeBody row sends a text of 2000 characters
        // and the chunked test sends pieces of 16 KiB, both well past it.
        options.MaxBody = 1024;
        // Read once, as the thread builds its options. A test that changes the field must stop the
        // server and call SetUp again for the new value to count.
        options.RequestArrival = RequestArrival;
        // One page with one component, which StateAndPaletteDescribeTheSession expects to find at
        // pages[0].components[0].
        options.Palette = {{"CorVantis", {"TLumoListview"}}};
        // A stand-alone picture source that draws nothing: "probe" with index 3 answers with the
        // bytes "PNG:3", so a test can see that both the kind and the parameters reached it. Other
        // kinds give no picture, which the route turns into a 404.
        options.Pictures = [](host::session::DesignSession&, const std::string& what,
                              const std::map<std::string, std::string>& params)
            -> std::optional<host::web::Picture> {
          if (what != "probe") return std::nullopt;
          return host::web::Picture{"image/png", "PNG:" + params.at("index")};
        };
        // Listed to the page under "pictures" in the state, apart from the source itself, which is
        // asked by kind on each picture request.
        options.PictureKinds = {"probe"};
        host::web::DesignServer server(session, options);
        // Set before the port is handed over, so once SetUp returns Stop() finds a server to stop.
        // In the other order a quick Stop() could see null and then wait on a thread that keeps
        // running.
        Server = &server;
        started.set_value(server.Start());
        // Blocks this thread until someone calls Stop() on the server; the session's calls run
        // here meanwhile.
        server.Run();
        // Cleared while the server still exists, as it is destroyed on leaving this block. A later
        // Stop() then sees null and just joins the thread.
        Server = nullptr;
      } catch (...) {
        started.set_exception(std::current_exception());
      }
    });
    // Waits until the server has a port, and rethrows here what the thread caught during the
    // start, so the test fails with the real reason.
    Port = port.get();
    Client = std::make_unique<httplib::Client>("127.0.0.1", Port);
    // A server that hangs makes a request fail after ten seconds without data, rather than
    // blocking the whole run.
    Client->set_read_timeout(10, 0);
  }

  // The server thread must be gone before the folder is removed, since its session works on the
  // form file in it.
  void TearDown() override {
    Stop();
    fs::remove_all(Dir);
  }

  // Ends the server and its thread (SetUp starts another).
  void Stop() {
    // Can be called again after the server has ended: the pointer is null by then and a joined
    // thread is no longer joinable. Tests that stop the server themselves rely on this, because
    // TearDown calls it once more.
    if (auto* server = Server.load()) server->Stop();
    if (Main.joinable()) Main.join();
  }

  httplib::Headers Auth() const { return {{"X-Idehost-Token", kToken}}; }

  // Sends the token and checks the status, but with EXPECT, so the test goes on after a mismatch.
  // No answer gives a null value, and a body that is not JSON gives a discarded value instead of
  // an exception.
  json Get(const std::string& path, int expected = 200) {
    auto res = Client->Get(path.c_str(), Auth());
    EXPECT_TRUE(res) << path;
    if (!res) return {};
    EXPECT_EQ(res->status, expected) << path << ": " << res->body;
    return json::parse(res->body, nullptr, false);
  }

  // Posts one gesture and returns the reply, in which tests read "step", "state", "version",
  // "error" or "clipboard". Pass 422 as expected for a gesture that is well formed but that the
  // session refuses; malformed ones are covered by the refused table with 400.
  json Gesture(const json& g, int expected = 200) {
    auto res = Client->Post("/api/gesture", Auth(), g.dump(), "application/json");
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, expected) << g.dump() << ": " << res->body;
    return json::parse(res->body, nullptr, false);
  }

  // Returns the state of the one open editor window. It fails the test if the count is not one,
  // and gives a null value when there is none, so that indexing an empty array is avoided.
  json Editor() {
    const json state = Get("/api/state")["state"];
    EXPECT_EQ(state["editors"].size(), 1u);
    return state["editors"].empty() ? json() : state["editors"][0];
  }

  // How long a request may take to arrive in full. Ten seconds is ample for ordinary tests; those
  // about timing replace it between Stop() and SetUp().
  std::chrono::milliseconds RequestArrival = std::chrono::seconds(10);
  fs::path Dir;
  fs::path Form;
  std::thread Main;
  // Atomic because the server thread writes it while the test thread reads it.
  std::atomic<host::web::DesignServer*> Server = nullptr;
  int Port = 0;
  std::unique_ptr<httplib::Client> Client;
};

// --- what is refused ------------------------------------------------------------------

struct RefusedCase {
  const char* Name;
  const char* Method;  // GET or POST
  const char* Path;
  // Headers; "{port}" stands for the server's port, "{token}" for its token.
  std::vector<std::pair<std::string, std::string>> Headers;
  // Used by POST rows, together with ContentType; the GET branch of the test ignores both.
  std::string Body;
  const char* ContentType;
  int Status;
  const char* Error;  // part of the JSON error
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of a
// dump of the struct's bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.Name;
}

// A drop with no place given. It has to stay above kRefused, which copies it: objects in one
// source file are initialised in the order they are written.
const std::string kDrop = R"({"kind":"drop","names":["TLumoListview"]})";

// Each row is meant to fail for a single reason. The first rows have a missing or wrong token; the
// rest carry the right one through the {token} placeholder, so that the answer comes from the
// check under test. By status: 403 for token, Origin, Host and file paths in a gesture, 413 for
// size, 415 for the content type, 400 for what cannot be read as a gesture or a row number, 404
// for unknown routes, files and windows. A new row needs a unique Name made of letters, digits or
// underscores, as it becomes part of the test's name.
const RefusedCase kRefused[] = {
    {"NoToken", "GET", "/api/state", {}, "", "", 403, "no token"},
    {"WrongToken",
     "GET",
     "/api/state",
     {{"X-Idehost-Token", "0123456789abcdef0123456789abcdee"}},
     "",
     "",
     403,
     "token is wrong"},
    {"TokenPrefix", "GET", "/api/state?token=0123456789abcdef", {}, "", "", 403, "token is wrong"},
    {"TokenTooLong",
     "GET",
     "/api/state?token=0123456789abcdef0123456789abcdef0",
     {},
     "",
     "",
     403,
     "token is wrong"},
    {"NoTokenOnThePage", "GET", "/", {}, "", "", 403, "no token"},
    {"NoTokenOnAModule", "GET", "/page/app.js", {}, "", "", 403, "no token"},
    {"NoTokenOnEvents", "GET", "/api/events", {}, "", "", 403, "no token"},
    {"NoTokenOnAGesture", "POST", "/api/gesture", {}, kDrop, "application/json", 403, "no token"},
    {"ForeignOrigin",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}, {"Origin", "http://evil.example"}},
     kDrop,
     "application/json",
     403,
     "another origin"},
    {"OriginOfAnotherPort",
     "GET",
     "/api/state",
     {{"X-Idehost-Token", "{token}"}, {"Origin", "http://127.0.0.1:1"}},
     "",
     "",
     403,
     "another origin"},
    {"NullOrigin",
     "GET",
     "/api/state",
     {{"X-Idehost-Token", "{token}"}, {"Origin", "null"}},
     "",
     "",
     403,
     "another origin"},
    {"ForeignHost",
     "GET",
     "/api/state",
     {{"X-Idehost-Token", "{token}"}, {"Host", "evil.example:{port}"}},
     "",
     "",
     403,
     "Host"},
    {"HostWithAnotherPort",
     "GET",
     "/api/state",
     {{"X-Idehost-Token", "{token}"}, {"Host", "127.0.0.1:1"}},
     "",
     "",
     403,
     "Host"},
    {"HostWithoutPort",
     "GET",
     "/api/state",
     {{"X-Idehost-Token", "{token}"}, {"Host", "localhost"}},
     "",
     "",
     403,
     "Host"},
    {"OversizeBody",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"set","property":"Caption","text":")" + std::string(2000, 'x') + "\"}",
     "application/json",
     413,
     "too large"},
    {"BadJson",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind": "drop",)",
     "application/json",
     400,
     "not JSON"},
    {"NotAnObject",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"(["drop"])",
     "application/json",
     400,
     "JSON object"},
    {"NoKind",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"names":[]})",
     "application/json",
     400,
     "needs a \"kind\""},
    {"UnknownKind",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"format-disk"})",
     "application/json",
     400,
     "unknown gesture kind"},
    {"UnknownKey",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"show","file":"/etc/passwd"})",
     "application/json",
     400,
     "unknown key"},
    {"NamesNotAnArray",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"select","names":"Form1"})",
     "application/json",
     400,
     "array of strings"},
    {"NegativeRow",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"editorSelect","rows":{"ranges":[[-1,2]]}})",
     "application/json",
     400,
     "out of range"},
    {"RowsNotRanges",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"editorSelect","rows":{"ranges":[[1,2,3]]}})",
     "application/json",
     400,
     "row range"},
    {"PlacesNotPoints",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"move","names":["Form1","Form1"],"x":1,"y":2,"places":[[3]]})",
     "application/json",
     400,
     "[x, y] points"},
    {"SizesNotPoints",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"size","names":["Form1","Form1"],"width":1,"height":2,"sizes":[3,4]})",
     "application/json",
     400,
     "[width, height] points"},
    {"BoundsWithoutAPlace",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"bounds","names":["Form1"],"width":1,"height":2})",
     "application/json",
     400,
     "needs \"x\""},
    {"MoveUpNoPlaces",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"editorMoveUp","count":0})",
     "application/json",
     400,
     "whole number from 1"},
    {"NotJsonContent",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     kDrop,
     "text/plain",
     415,
     "application/json"},
    {"SaveToAnotherFile",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"save","text":"/tmp/elsewhere.dfm"})",
     "application/json",
     403,
     "only the form file"},
    {"CopyToAFile",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"copy","text":"/tmp/copied.txt"})",
     "application/json",
     403,
     "not files"},
    {"EditorCopyToAFile",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"editorCopy","text":"/tmp/items.txt"})",
     "application/json",
     403,
     "not files"},
    {"EditorPasteFromAFile",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"editorPaste","text":"/etc/passwd"})",
     "application/json",
     403,
     "not files"},
    {"ClipboardNotText",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"paste","clipboard":7})",
     "application/json",
     400,
     "\"clipboard\" must be a string"},
    {"ClipboardOnACopy",
     "POST",
     "/api/gesture",
     {{"X-Idehost-Token", "{token}"}},
     R"({"kind":"copy","clipboard":"object A: TLumoListview\nend\n"})",
     "application/json",
     400,
     "only a paste"},
    {"RowsWithoutNumbers",
     "GET",
     "/api/editor/rows?from=x&count=10",
     {{"X-Idehost-Token", "{token}"}},
     "",
     "",
     400,
     "non-negative"},
    {"RowsOfNoWindow",
     "GET",
     "/api/editor/rows?window=Nothing&from=0&count=10",
     {{"X-Idehost-Token", "{token}"}},
     "",
     "",
     404,
     "no editor window"},
    {"UnknownRoute",
     "GET",
     "/api/nothing",
     {{"X-Idehost-Token", "{token}"}},
     "",
     "",
     404,
     "no such route"},
    {"IndexAsAFile",
     "GET",
     "/page/index.html",
     {{"X-Idehost-Token", "{token}"}},
     "",
     "",
     404,
     "no such file"},
};

// Joins the fixture with the table, so each row runs against a server and form file of its own and
// cannot be disturbed by another row.
class Refused : public WebServer, public testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, WithAJsonErrorAndTheSessionAsItWas) {
  const RefusedCase& c = GetParam();
  // Taken through the valid route before the refused request, to be compared with the state after
  // it. The version is part of this value, so even a step that changed nothing visible would be
  // noticed.
  const json before = Get("/api/state");
  httplib::Headers headers;
  // The pair is copied, not referenced, because the placeholders are replaced in place below and
  // the table is const and shared.
  for (auto [key, value] : c.Headers) {
    // Replaces the first occurrence of each placeholder, since port and token are not known to the
    // table. With port 40123 the value "evil.example:{port}" becomes "evil.example:40123", which
    // leaves the host name as the one thing wrong with it.
    for (auto [what, with] :
         {std::pair<std::string, std::string>{"{port}", std::to_string(Port)}, {"{token}", kToken}})
      if (auto pos = value.find(what); pos != std::string::npos)
        value.replace(pos, what.size(), with);
    // A Host header given here is sent in place of the one the client would write for itself,
    // which is what the Host rows depend on.
    headers.emplace(key, value);
  }
  auto res = std::string(c.Method) == "GET" ? Client->Get(c.Path, headers)
                                            : Client->Post(c.Path, headers, c.Body, c.ContentType);
  // ASSERT rather than EXPECT, because the lines below dereference the result.
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, c.Status) << res->body;
  // With exceptions off, a body that is not JSON becomes a discarded value. That is no object, so
  // the next check reports it along with the body.
  const json error = json::parse(res->body, nullptr, false);
  ASSERT_TRUE(error.is_object()) << res->body;
  EXPECT_THAT(error.value("error", ""), HasSubstr(c.Error));
  // Nothing ran: the same version, the same state, and the form file untouched.
  EXPECT_EQ(Get("/api/state"), before);
  EXPECT_EQ(ReadFile(Form), kPlainForm);
  // The path named in the SaveToAnotherFile row. The check runs for the other rows as well, so a
  // file left there from elsewhere would fail the whole table.
  EXPECT_FALSE(fs::exists("/tmp/elsewhere.dfm"));
}

// Row names become test names, for example
// Requests/Refused.WithAJsonErrorAndTheSessionAsItWas/NoToken, which lets a single row be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Requests, Refused, testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WebServer, TheTokenMayComeInTheQueryAndLocalhostNamesTheServer) {
  // No token header is sent, so the query alone must let the request in. Host and Origin both say
  // localhost with the real port, although the client connected to 127.0.0.1.
  auto res = Client->Get(("/api/state?token=" + std::string(kToken)).c_str(),
                         {{"Host", "localhost:" + std::to_string(Port)},
                          {"Origin", "http://localhost:" + std::to_string(Port)}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200) << res->body;
}

TEST_F(WebServer, AGestureTheSessionRefusesIsAnErrorAndTheSessionGoesOn) {
  // nlohmann reads a brace list made of pairs that start with a string as an object, and other
  // lists as arrays. This therefore sends {"kind":"select","names":["NoSuchThing"]}.
  const json refused = Gesture({{"kind", "select"}, {"names", {"NoSuchThing"}}}, 422);
  EXPECT_THAT(refused["error"].get<std::string>(), HasSubstr("unknown name NoSuchThing"));
  // A refusal by the session still carries the current state and version, so a page can redraw
  // from it without asking again.
  EXPECT_EQ(refused["state"]["selection"], json::array());
  const json dropped = Gesture(json::parse(kDrop));
  EXPECT_EQ(dropped["state"]["selection"], json::array({"LumoListview1"}));
  // Compared with the refused reply's version instead of a fixed number, so the test does not say
  // whether a refused gesture moves the version itself.
  EXPECT_GT(dropped["version"].get<int>(), refused["version"].get<int>());
}

// --- the routes -------------------------------------------------------------------------

TEST_F(WebServer, ThePageAndItsModulesComeFromTheProgram) {
  // A browser opening the page by its address cannot add a header, so the token comes in the query
  // here.
  auto page = Client->Get(("/?token=" + std::string(kToken)).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_THAT(page->get_header_value("Content-Type"), StartsWith("text/html"));
  // The modules' addresses carry the token; the one inline script runs by its nonce.
  EXPECT_THAT(page->body,
              HasSubstr("\"/page/app.js\":\"/page/app.js?token=" + std::string(kToken)));
  const std::string csp = page->get_header_value("Content-Security-Policy");
  EXPECT_THAT(csp, HasSubstr("script-src 'self' 'nonce-"));
  // Takes the 32 characters after "nonce-" (six characters long) in the policy. The same value
  // must stand on the script tag, or the browser would not run the inline script.
  const std::string nonce = csp.substr(csp.find("nonce-") + 6, 32);
  EXPECT_THAT(page->body, HasSubstr("nonce=\"" + nonce + "\""));
  EXPECT_THAT(csp, HasSubstr("frame-ancestors 'none'"));

  // The modules are asked for one by one, so one that is missing from the program fails under its
  // own name.
  for (const char* module : {"app.js", "api.js", "editor.js", "gestures.js", "inspector.js",
                             "designer.js", "pictures.js", "rows.js"}) {
    auto res = Client->Get(("/page/" + std::string(module)).c_str(), Auth());
    ASSERT_TRUE(res) << module;
    EXPECT_EQ(res->status, 200) << module;
    EXPECT_THAT(res->get_header_value("Content-Type"), StartsWith("text/javascript")) << module;
  }
  auto css = Client->Get("/page/style.css", Auth());
  ASSERT_TRUE(css);
  EXPECT_THAT(css->get_header_value("Content-Type"), StartsWith("text/css"));
}

TEST_F(WebServer, StateAndPaletteDescribeTheSession) {
  const json state = Get("/api/state");
  // A session that has run no step is at version 1. Other tests count from here: after two
  // gestures they wait for version 3.
  EXPECT_EQ(state["version"], 1);
  // This list comes from PictureKinds in SetUp, and the palette below from the Palette option
  // there.
  EXPECT_EQ(state["pictures"], json::array({"probe"}));
  EXPECT_EQ(state["state"]["form"], "Form1");
  EXPECT_EQ(state["state"]["file"], Form.string());
  EXPECT_EQ(Get("/api/palette")["pages"][0]["components"][0], "TLumoListview");
}

// The page's clipboard is the browser's: a copy answers with the form text, a paste brings
// the text the browser holds (copied from any form), and the history's counts follow.
TEST_F(WebServer, CopyAndPasteCarryFormTextAndTheStateCountsTheHistory) {
  const json fresh = Get("/api/state")["state"];
  EXPECT_EQ(fresh["undoSteps"], 0);
  EXPECT_EQ(fresh["redoSteps"], 0);
  Gesture(json::parse(kDrop));
  // A copy adds nothing to the history: the one undo step afterwards is the drop's.
  const json copied = Gesture({{"kind", "copy"}});
  EXPECT_THAT(copied.value("clipboard", ""), HasSubstr("object LumoListview1: TLumoListview"));
  EXPECT_EQ(copied["state"]["undoSteps"], 1);

  // Both the name and the place differ from the dropped control's, so a Left of 100 can come only
  // from this text and not from the earlier copy.
  const std::string other =
      "object LumoListview7: TLumoListview\r\n  Left = 100\r\n"
      "  Top = 60\r\nend\r\n";
  // Collects the Left of each TLumoListview in the order of the state's components. Its size
  // counts the controls, and its last element belongs to the one added last.
  auto lefts = [](const json& state) {
    std::vector<int> out;
    for (const json& c : state["components"])
      if (c["class"] == "TLumoListview") out.push_back(c["bounds"]["left"].get<int>());
    return out;
  };
  // The text in the request is what gets pasted, although the session still holds its own copy
  // from above. The reply has no "clipboard", as there is nothing new for the browser to keep.
  const json pasted = Gesture({{"kind", "paste"}, {"clipboard", other}});
  EXPECT_FALSE(pasted.contains("clipboard"));
  EXPECT_EQ(lefts(pasted["state"]).size(), 2u);
  EXPECT_EQ(lefts(pasted["state"]).back(), 100);
  // The browser's text is what the session pastes next, too.
  EXPECT_EQ(lefts(Gesture({{"kind", "paste"}})["state"]).back(), 100);

  // The drop and two pastes made three steps, so undoing the last paste leaves two to undo, one to
  // redo and two controls.
  const json undone = Gesture({{"kind", "undo"}});
  EXPECT_EQ(undone["state"]["undoSteps"], 2);
  EXPECT_EQ(undone["state"]["redoSteps"], 1);
  EXPECT_EQ(lefts(undone["state"]).size(), 2u);
  // Text that holds no component is refused in a line; nothing is added.
  const json refused = Gesture({{"kind", "paste"}, {"clipboard", "just words"}}, 422);
  EXPECT_EQ(lefts(refused["state"]).size(), 2u);
  // A refused paste also leaves the redo step in place, where a new edit would have cleared it.
  EXPECT_EQ(refused["state"]["redoSteps"], 1);
}

// An editor window's copy and paste carry collection item text the same way.
TEST_F(WebServer, EditorCopyAndPasteCarryItemText) {
  Gesture(json::parse(kDrop));
  Gesture({{"kind", "doubleClick"}, {"names", {"LumoListview1"}}});
  Gesture({{"kind", "editorAdd"}});
  // Both ends of a range count, so [0,0] is row 0 alone.
  Gesture({{"kind", "editorSelect"}, {"rows", {{"ranges", {{0, 0}}}}}});
  const json copied = Gesture({{"kind", "editorCopy"}});
  // The new item stores no property, so its text is just the two enclosing lines, with CRLF
  // endings.
  EXPECT_EQ(copied.value("clipboard", ""), "item\r\nend\r\n");
  // Sent with bare LF endings, unlike what the copy returned, to show that text from a browser
  // need not have CRLF.
  const json pasted =
      Gesture({{"kind", "editorPaste"}, {"clipboard", "item\n  Caption = 'From the page'\nend\n"}});
  EXPECT_FALSE(pasted.contains("clipboard"));
  // No window is named here; the one open editor answers.
  const json rows = Get("/api/editor/rows?from=0&count=10")["rows"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1]["caption"], "From the page");
  // The pasted row takes over the selection from row 0.
  EXPECT_EQ(rows[1]["selected"], true);
  // Text that is not item text is refused in a line; no row is added.
  Gesture({{"kind", "editorPaste"}, {"clipboard", "object A: TLumoListview\nend\n"}}, 422);
  EXPECT_EQ(Editor()["rowCount"], 2);
}

// An editor window's items take the same way: copied as item text to the page, pasted from
// the browser's text after the selected row.
TEST_F(WebServer, EditorPasteFromThePageLandsAfterTheSelection) {
  Gesture(json::parse(kDrop));
  Gesture({{"kind", "doubleClick"}, {"names", {"LumoListview1"}}});
  // Two rows, so there is one after the selected row and a paste in between can be told from one
  // at the end.
  for (int i = 0; i < 2; ++i) Gesture({{"kind", "editorAdd"}});
  // A bare number in "ranges" stands for a single row, the short form of [0,0].
  Gesture({{"kind", "editorSelect"}, {"rows", {{"ranges", {0}}}}});
  const json copied = Gesture({{"kind", "editorCopy"}});
  EXPECT_THAT(copied.value("clipboard", ""), StartsWith("item"));

  const json pasted =
      Gesture({{"kind", "editorPaste"}, {"clipboard", "item\r\n  Caption = 'North'\r\nend\r\n"}});
  EXPECT_EQ(pasted["state"]["editors"][0]["rowCount"], 3);
  // Row 0 was selected, so the new row lands at index 1, is selected, and pushes the old row 1 to
  // index 2.
  EXPECT_EQ(pasted["state"]["editors"][0]["selected"], json::parse("[[1,1]]"));
  const json slice = Get("/api/editor/rows?window=LumoListview1.Groups&from=1&count=1");
  EXPECT_THAT(slice["rows"][0]["caption"].get<std::string>(), HasSubstr("North"));
  // With no path given, save writes the session's own form file, which the next line reads back.
  Gesture({{"kind", "save"}});
  EXPECT_THAT(ReadFile(Form), HasSubstr("Caption = 'North'"));
}

TEST_F(WebServer, EditorGesturesRowSlicesAndSaveGoThroughTheSession) {
  Gesture(json::parse(kDrop));
  const json opened = Gesture({{"kind", "doubleClick"}, {"names", {"LumoListview1"}}});
  EXPECT_EQ(opened["step"]["changes"][0]["kind"], "editorOpened");
  // Five rows give the selection below a gap and leave rows 0 and 3 to survive the delete.
  for (int i = 0; i < 5; ++i) Gesture({{"kind", "editorAdd"}});
  json editor = Editor();
  EXPECT_EQ(editor["collection"], "LumoListview1.Groups");
  EXPECT_EQ(editor["rowCount"], 5);

  // Rows 1, 2 and 4 as the page sends a Ctrl+click selection: ranges.
  Gesture({{"kind", "editorSelect"},
           {"window", "LumoListview1.Groups"},
           {"rows", {{"ranges", {{1, 2}, {4, 4}}}}}});
  editor = Editor();
  // The state gives the selection back as ranges too, with a lone row written as [4,4]. The status
  // counts rows, not ranges: two in the first and one in the second make 3.
  EXPECT_EQ(editor["selected"], json::parse("[[1,2],[4,4]]"));
  EXPECT_EQ(editor["status"], "Selected: 3");
  const json slice = Get("/api/editor/rows?window=LumoListview1.Groups&from=1&count=2");
  EXPECT_EQ(slice["rowCount"], 5);
  ASSERT_EQ(slice["rows"].size(), 2u);
  EXPECT_EQ(slice["rows"][0]["index"], 1);
  EXPECT_EQ(slice["rows"][0]["selected"], true);
  // Past the end: what there is.
  EXPECT_EQ(Get("/api/editor/rows?from=4&count=100")["rows"].size(), 1u);

  // Removes rows 1, 2 and 4. The old rows 0 and 3 remain and are renumbered 0 and 1, and the
  // selection ends on row 1, the old row 3.
  const json deleted = Gesture({{"kind", "editorKey"}, {"text", "Delete"}});
  editor = deleted["state"]["editors"][0];
  EXPECT_EQ(editor["rowCount"], 2);
  EXPECT_EQ(editor["selected"], json::parse("[[1,1]]"));
  EXPECT_EQ(editor["status"], "Selected: 1");
  // The session's own selection follows the editor's and names the item by collection and new
  // index.
  EXPECT_EQ(deleted["state"]["selection"], json::array({"LumoListview1.Groups[1]"}));

  const json values = Gesture({{"kind", "values"}, {"property", "ImageIndex"}});
  EXPECT_TRUE(values["step"]["values"].is_array());
  EXPECT_EQ(Gesture({{"kind", "inspect"}})["step"]["rows"][0]["name"], "Caption");

  // A path is allowed when it names the form's own file. Another path gets a 403, as the
  // SaveToAnotherFile row shows.
  const json saved = Gesture({{"kind", "save"}, {"text", Form.string()}});
  EXPECT_EQ(saved["state"]["modified"], false);
  EXPECT_THAT(ReadFile(Form), HasSubstr("LumoListview1"));
  EXPECT_EQ(fs::directory_iterator(Dir)->path(), Form);  // no other file written
}

TEST_F(WebServer, PicturesComeFromThePluggedInSource) {
  auto res = Client->Get("/api/picture?what=probe&index=3", Auth());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(res->body, "PNG:3");
  // The source returns no picture for this kind, and the helper checks that the status is 404.
  Get("/api/picture?what=other", 404);
}

// Every tab hears every step: the stream starts with the state and sends the newest one
// after each step (steps quicker than a listener come as one event, the last state).
TEST_F(WebServer, EventsPushTheStateAfterEveryStep) {
  // Set when the first event has arrived. The gestures wait for it, because steps made before the
  // stream is open would be part of its first state and the test could not see them pushed.
  std::promise<void> first;
  // Filled by the listener thread and read by this one after join(), so no lock is needed.
  std::vector<json> events;
  std::string buffer;
  std::thread listener([&] {
    httplib::Client events_client("127.0.0.1", Port);
    events_client.set_read_timeout(10, 0);
    events_client.Get("/api/events", Auth(), [&](const char* data, std::size_t n) {
      buffer.append(data, n);
      // An event ends with a blank line, but the data comes in pieces of any size. The buffer
      // keeps an unfinished event until the rest arrives, and the loop takes out several when one
      // piece holds more than one.
      for (std::size_t end; (end = buffer.find("\n\n")) != std::string::npos;) {
        const std::string event = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        const std::size_t data_at = event.find("data: ");
        // Blocks without a data line carry no state and are passed over.
        if (data_at == std::string::npos) continue;
        // Skips the six characters of "data: " and parses to the end of the block, so it counts on
        // the data being one line and the last field of the event.
        events.push_back(json::parse(event.substr(data_at + 6)));
        // Fulfilled for the first event only; setting a promise a second time throws.
        if (events.size() == 1) first.set_value();
      }
      // Returning false ends the request from the client's side. The stream opens at version 1 and
      // the two gestures below bring it to 3, the last one this test makes.
      return events.back()["version"] < 3;
    });
  });
  first.get_future().wait();
  Gesture(json::parse(kDrop));
  Gesture({{"kind", "select"}, {"names", {"Form1"}}});
  listener.join();
  // Two or three events are both right: the steps may be merged into one, but the opening state
  // and the final one must both come.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front()["version"], 1);
  EXPECT_EQ(events.front()["state"]["components"].size(), 1u);
  // Versions must rise strictly, so no state is sent twice and none comes after a newer one.
  for (std::size_t i = 1; i < events.size(); ++i)
    EXPECT_GT(events[i]["version"], events[i - 1]["version"]);
  EXPECT_EQ(events.back()["version"], 3);
  EXPECT_EQ(events.back()["state"]["components"].size(), 2u);
  EXPECT_EQ(events.back()["state"]["selection"], json::array({"Form1"}));
}

// The session runs one call at a time whatever the number of clients.
// A control dropped and moved on one page is where it went on every other page.
TEST_F(WebServer, AMoveReachesEveryOtherTabWithTheNewBounds) {
  std::promise<void> listening;
  // Keeps only the newest state. It belongs to the listener until join(), after which the test
  // reads it.
  json last;
  std::thread listener([&] {
    httplib::Client other("127.0.0.1", Port);
    other.set_read_timeout(10, 0);
    std::string buffer;
    bool first = true;
    other.Get("/api/events", Auth(), [&](const char* data, std::size_t n) {
      buffer.append(data, n);
      for (std::size_t end; (end = buffer.find("\n\n")) != std::string::npos;) {
        const std::string event = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        const std::size_t at = event.find("data: ");
        if (at == std::string::npos) continue;
        last = json::parse(event.substr(at + 6));
        // exchange returns the old flag and clears it in one go, so the promise is set once, by
        // the first event.
        if (std::exchange(first, false)) listening.set_value();
      }
      return last["version"] < 3;
    });
  });
  listening.get_future().wait();
  Gesture({{"kind", "drop"}, {"names", {"TLumoListview"}}, {"x", 16}, {"y", 24}});
  // The reply to the page that made the move tells what changed, with the old bounds; the listener
  // learns of it only through the pushed state.
  const json moved =
      Gesture({{"kind", "move"}, {"names", {"LumoListview1"}}, {"x", 40}, {"y", 48}});
  listener.join();
  EXPECT_EQ(moved["step"]["changes"][0]["kind"], "bounds");
  EXPECT_EQ(moved["step"]["changes"][0]["oldBounds"]["left"], 16);
  // Index 0 is the form itself, so the first dropped control is at 1.
  const json component = last["state"]["components"][1];
  EXPECT_EQ(component["name"], "LumoListview1");
  // Ordered JSON objects compare their members in order, so the keys here must follow the order in
  // which the server writes them. Left and top come from the move; the size is the one the control
  // got when dropped.
  EXPECT_EQ(component["bounds"],
            json::parse(R"({"left":40,"top":48,"width":200,"height":150,"visual":true,)"
                        R"("align":"alNone"})"));
  EXPECT_EQ(last["state"]["grid"]["step"], 8);
}

TEST_F(WebServer, ConcurrentClientsGetEveryGestureRunOnce) {
  Gesture(json::parse(kDrop));
  // Version 2, after the drop. The count below is relative to it, so more preparation could be
  // added above without changing the check.
  const int start = Get("/api/state")["version"];
  std::vector<std::thread> clients;
  std::atomic<int> ok = 0;
  for (int t = 0; t < 4; ++t)
    clients.emplace_back([&, t] {
      // Each thread has its own client, and so its own connection; sharing one would let the
      // client put the requests in line before the server saw them.
      httplib::Client c("127.0.0.1", Port);
      for (int i = 0; i < 10; ++i) {
        // Rows of even and odd i + t alternate between the form and the control. Depending on how
        // the threads mix, a select may pick what is already selected, and it still counts as a
        // step.
        const json g{{"kind", "select"}, {"names", {(i + t) % 2 ? "Form1" : "LumoListview1"}}};
        auto res = c.Post("/api/gesture", Auth(), g.dump(), "application/json");
        if (res && res->status == 200) ++ok;
      }
    });
  for (auto& c : clients) c.join();
  EXPECT_EQ(ok, 40);
  // Four threads with ten gestures each make 40 steps. A gesture lost, run twice or counted
  // without its lock would give another number.
  EXPECT_EQ(Get("/api/state")["version"], start + 40);
}

// Stopping with a tab still listening ends its stream instead of waiting for it.
TEST_F(WebServer, StoppingEndsOpenEventStreams) {
  std::promise<void> connected;
  std::thread listener([&] {
    httplib::Client c("127.0.0.1", Port);
    bool once = false;
    // The receiver keeps returning true, so it does not end the stream itself; the end has to come
    // from the server.
    c.Get("/api/events", Auth(), [&](const char*, std::size_t) {
      if (!once) connected.set_value();
      once = true;
      return true;
    });
  });
  connected.get_future().wait();
  // Stops the server without the fixture's helper, so that the two joins below stay separate
  // steps: the first shows that Run returned with a stream open, the second that the listening
  // client was let go.
  Server.load()->Stop();
  Main.join();
  listener.join();
  Main = std::thread([] {});
}

// --- what slow, large or many clients cannot do ------------------------------------------

// A plain TCP connection to the server, for what an HTTP client library does not send.
class RawConnection {
 public:
  // Opens the connection at once but does not throw on failure; callers look at Connected. Port
  // and address go in network byte order.
  explicit RawConnection(int port) : FSock(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Connected = connect(FSock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() { close(FSock); }
  // The destructor closes the descriptor, so a copy would close it twice. Tests that need many
  // connections hold them by unique_ptr.
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // MSG_NOSIGNAL matters because the server may have closed its end already: without it the write
  // could raise SIGPIPE and end the test program. A send that fails or is cut short returns false.
  bool Send(const std::string& text) {
    return send(FSock, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Whether something (an answer, or the end) can be read within ms.
  bool Readable(int ms) {
    // poll also reports a closed or broken connection as ready, which is why the readers below
    // must still look at what recv returns. With 0 ms it just checks and does not wait.
    pollfd p{FSock, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
  }
  // What arrives until it holds what, nothing comes for ms, or the connection ends.
  std::string ReceiveUntil(const std::string& what, int ms) {
    std::string text;
    char buf[4096];
    // The time applies to each wait, not to the whole call, so a steady sender can keep this going
    // longer than ms. What was read past the wanted text is returned too and is not there for the
    // next call.
    while (text.find(what) == std::string::npos && Readable(ms)) {
      const ssize_t n = recv(FSock, buf, sizeof buf, 0);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
  }
  // True once the server has ended the connection (reading what it answered first).
  bool Closed(int ms) {
    char buf[4096];
    while (Readable(ms)) {
      const ssize_t n = recv(FSock, buf, sizeof buf, 0);
      // Zero is an orderly end and a negative value an error such as a reset; both count as
      // closed.
      if (n <= 0) return true;
    }
    return false;
  }

  bool Connected = false;

 private:
  int FSock;
};

// Ends after the token header, without the blank line that finishes a header. Callers add more
// headers first, or just "\r\n" to complete the request.
std::string RequestHead(const std::string& line, int port) {
  return line + "\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Idehost-Token: " + kToken +
         "\r\n";
}

// A second server on a port one already listens on fails at once (the kernel would
// otherwise share the port's connections between the two); idehost serve says so in one
// line and exits 1.
TEST_F(WebServer, ASecondServerOnTheSamePortIsRefused) {
  // This server gets an IDE and a session of its own on the test's thread, so that it differs from
  // the running one in nothing but the port it wants.
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  host::session::DesignSession session(ide, Form);
  host::web::ServerOptions options;
  options.Port = Port;
  host::web::DesignServer second(session, options);
  try {
    // The failure has to come from Start itself, before any Run, so the caller learns of it at
    // once.
    second.Start();
    ADD_FAILURE() << "a second server listens on " << Port;
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("address in use"));
  }

  // The same clash through the real program, where the exception must become an exit status and a
  // message.
  const auto run = test_support::Idehost({"serve", Form.string(), "--port", std::to_string(Port)});
  EXPECT_EQ(run.Status, 1) << run.Out;
  EXPECT_THAT(run.Err, HasSubstr("address in use"));
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  // The first server still answers, with its own token.
  EXPECT_EQ(Get("/api/state")["version"], 1);
}

// A body sent in chunks is refused as soon as it passes the limit, not read whole first.
TEST_F(WebServer, AChunkedBodyPastTheLimitIsRefusedWhileItArrives) {
  RawConnection c(Port);
  ASSERT_TRUE(c.Connected);
  // The length is not announced: with chunked transfer the server can learn the size only by
  // counting what arrives.
  ASSERT_TRUE(c.Send(RequestHead("POST /api/gesture HTTP/1.1", Port) +
                     "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"));
  // Chunk sizes are written in hex, so "4000" announces 0x4000 = 16384 bytes. The first chunk is
  // already sixteen times the limit of 1024.
  const std::string chunk = "4000\r\n" + std::string(0x4000, ' ') + "\r\n";
  // 64 MiB at most; the limit is 1 KiB.
  std::size_t sent = 0;
  while (sent < (64u << 20) && !c.Readable(0) && c.Send(chunk)) sent += 0x4000;
  // The loop above ends once there is something to read, once a send fails, or at 64 MiB. This
  // then collects the status line.
  const std::string answer = c.ReceiveUntil("\r\n", 5000);
  EXPECT_THAT(answer, StartsWith("HTTP/1.1 413")) << "after " << sent << " bytes";
  // The bound is far above the limit because the system's socket buffers take in data the server
  // has not read yet. 16 MiB leaves room for that and is still well short of the 64 MiB on offer.
  EXPECT_LT(sent, 16u << 20) << "the body was read whole before the answer";
  EXPECT_EQ(Get("/api/state")["version"], 1);
}

// Slow senders and open event streams leave the server free for everyone else.
TEST_F(WebServer, SlowSendersAndManyListenersLeaveOthersAnswered) {
  std::vector<std::unique_ptr<RawConnection>> slow;
  // Fifty requests that have a first line but no end to their header, so the server has to keep
  // waiting for the rest.
  for (int i = 0; i < 50; ++i) {
    slow.push_back(std::make_unique<RawConnection>(Port));
    ASSERT_TRUE(slow.back()->Connected);
    ASSERT_TRUE(slow.back()->Send("GET /api/state HTTP/1.1\r\n"));
  }
  std::vector<std::unique_ptr<RawConnection>> listeners;
  // Sixty complete requests whose answers stay open. If each held a worker for as long as it
  // listens, ordinary requests would soon find none free.
  for (int i = 0; i < 60; ++i) {
    listeners.push_back(std::make_unique<RawConnection>(Port));
    ASSERT_TRUE(listeners.back()->Connected);
    ASSERT_TRUE(listeners.back()->Send(RequestHead("GET /api/events HTTP/1.1", Port) + "\r\n"));
  }
  // Waiting for the first state on each stream makes sure they are all being served before the
  // normal client tries.
  for (auto& l : listeners)
    EXPECT_THAT(l->ReceiveUntil("event: state", 5000), HasSubstr("event: state"));
  // Another header line, still without the closing blank line: the slow requests are alive but
  // unfinished while the normal client is served.
  for (auto& c : slow) c->Send("X-Slow: 1\r\n");

  // A fresh client with 5 s limits, so that being left in a queue shows up as a failure and not as
  // a slow pass.
  httplib::Client client("127.0.0.1", Port);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(5, 0);
  auto state = client.Get("/api/state", Auth());
  ASSERT_TRUE(state) << "a normal client got no answer";
  EXPECT_EQ(state->status, 200);
  // Besides being answered, this step must reach the open streams: each listener is checked for a
  // further state event below.
  auto step = client.Post("/api/gesture", Auth(), kDrop, "application/json");
  ASSERT_TRUE(step);
  EXPECT_EQ(step->status, 200);
  for (auto& l : listeners)
    EXPECT_THAT(l->ReceiveUntil("event: state", 5000), HasSubstr("event: state"));
}

// A request that takes longer than its time to arrive is refused and its connection
// closed, however steadily it sends.
TEST_F(WebServer, ARequestTooSlowToArriveIsCutOff) {
  // The option is read only when a server is built, so the one from the fixture's start is
  // replaced by one with a limit of 300 ms.
  Stop();
  RequestArrival = std::chrono::milliseconds(300);
  SetUp();
  RawConnection c(Port);
  ASSERT_TRUE(c.Connected);
  ASSERT_TRUE(c.Send("GET /api/state HTTP/1.1\r\n"));
  bool closed = false;
  // At most 100 rounds of up to 50 ms, about 5 s, against a limit of 0.3 s. A limit measured from
  // the last byte received would not trigger here, as a new header line goes out in every round.
  for (int i = 0; i < 100 && !closed; ++i) {
    // The result is ignored on purpose: once the server has closed the connection the send may
    // fail, and the next line finds that out.
    c.Send("X-Slow: 1\r\n");
    // Serves as the pause between two header lines as well, since it waits up to 50 ms when
    // nothing arrives.
    closed = c.Closed(50);
  }
  EXPECT_TRUE(closed) << "the connection still sends its header after 5 s";
}

// A stop before, during or just after the start ends the server every time.
TEST(WebServerStop, AStopAtAnyMomentOfTheStartEndsTheServer) {
  const fs::path dir = test_support::FreshTestFolder("web-stop-test");
  const fs::path form = dir / "Unit1.dfm";
  std::ofstream(form, std::ios::binary) << kPlainForm;
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  // One session is shared by the sixty servers in turn, so a server must also let go of it
  // properly for the next to work.
  host::session::DesignSession session(ide, form);
  // Twenty rounds of each of the three cases, since the moment at which the stop meets the start
  // varies from run to run. A stop that got lost would show as a Run that does not return.
  for (int i = 0; i < 60; ++i) {
    host::web::DesignServer server(session, {});
    switch (i % 3) {
      case 0:  // before Run
        // The stop comes before Run, so Run must notice it and return instead of waiting for a
        // stop that is already past.
        server.Start();
        server.Stop();
        server.Run();
        break;
      case 1: {  // while the listener starts
        server.Start();
        // Stop runs on another thread while this one enters Run, so it may fall before, during or
        // after the listener's start.
        std::thread stopper([&] { server.Stop(); });
        server.Run();
        stopper.join();
        break;
      }
      default:  // once it answers
        server.Start();
        std::thread stopper([&] {
          httplib::Client c("127.0.0.1", server.Port());
          // The reply is not looked at. The request is there to make the stop wait until the
          // server is really answering.
          c.Get("/api/state");
          server.Stop();
        });
        server.Run();
        stopper.join();
    }
  }
  fs::remove_all(dir);
}

// --- every gesture of the session's table, by script and by JSON ----------------------------

// One gesture as a script line and as the web's JSON, after the script lines of Setup ran;
// Shows: a change kind the step reports, or a key of the step ("rows", "values").
struct GestureCase {
  const char* Wire;
  std::vector<const char*> Setup;
  const char* Line;
  const char* Json;
  const char* Shows;
};

// As for RefusedCase: failures print the gesture's wire name instead of raw bytes.
void PrintTo(const GestureCase& c, std::ostream* os) {
  *os << c.Wire;
}

const std::vector<const char*> kWithList = {"drop TLumoListview"};
const std::vector<const char*> kWithEditor = {"drop TLumoListview", "dblclick LumoListview1"};
// Two rows with the second selected, so that moving up has somewhere to go. The cases that move
// down list their own setup, with row 0 selected instead. These lists must stand above the table
// that copies them.
const std::vector<const char*> kWithRows = {"drop TLumoListview", "dblclick LumoListview1",
                                            "editor add", "editor add", "editor select 1"};

// Where a gesture has several targets, the first one's numbers go in the plain fields and the
// others' in a list: "size LumoListview1 200 96 LumoListview2 64 32" is width 200, height 96 and
// sizes [[64,32]]. "changes" under Shows is a key of the step itself, used for gestures such as
// copy or show, where no particular kind of change is asked for. Line and Json must describe the
// very same gesture, as the test compares the two.
const GestureCase kGestureCases[] = {
    {"drop",
     {},
     "drop TLumoListview at 16 24",
     R"({"kind":"drop","names":["TLumoListview"],"x":16,"y":24})",
     "componentAdded"},
    {"move", kWithList, "move LumoListview1 40 48",
     R"({"kind":"move","names":["LumoListview1"],"x":40,"y":48})", "bounds"},
    {"size", kWithList, "size LumoListview1 200 96",
     R"({"kind":"size","names":["LumoListview1"],"width":200,"height":96})", "bounds"},
    {"size",
     {"drop TLumoListview", "drop TLumoListview"},
     "size LumoListview1 200 96 LumoListview2 64 32",
     R"({"kind":"size","names":["LumoListview1","LumoListview2"],"width":200,"height":96,"sizes":[[64,32]]})",
     "bounds"},
    {"bounds", kWithList, "bounds LumoListview1 4 12 180 90",
     R"({"kind":"bounds","names":["LumoListview1"],"x":4,"y":12,"width":180,"height":90})",
     "bounds"},
    {"select", kWithList, "select Form1", R"({"kind":"select","names":["Form1"]})", "selection"},
    {"doubleClick", kWithList, "dblclick LumoListview1",
     R"({"kind":"doubleClick","names":["LumoListview1"]})", "editorOpened"},
    {"delete", kWithList, "delete LumoListview1", R"({"kind":"delete","names":["LumoListview1"]})",
     "componentRemoved"},
    {"move",
     {"drop TLumoListview", "drop TLumoListview"},
     "move LumoListview1 40 48 LumoListview2 8 160",
     R"({"kind":"move","names":["LumoListview1","LumoListview2"],"x":40,"y":48,"places":[[8,160]]})",
     "bounds"},
    {"delete",
     {"drop TLumoListview", "drop TLumoListview"},
     "delete LumoListview1 LumoListview2",
     R"({"kind":"delete","names":["LumoListview1","LumoListview2"]})",
     "componentRemoved"},
    {"closeDesigner", {}, "close-designer", R"({"kind":"closeDesigner"})", "designerClosed"},
    {"inspect", kWithList, "inspect", R"({"kind":"inspect"})", "rows"},
    {"set", kWithList, "set Left 40", R"({"kind":"set","property":"Left","text":"40"})",
     "property"},
    {"values", kWithList, "values Align", R"({"kind":"values","property":"Align"})", "values"},
    {"pick", kWithList, "pick Align alTop", R"({"kind":"pick","property":"Align","text":"alTop"})",
     "values"},
    {"ellipsis", kWithList, "ellipsis Groups", R"({"kind":"ellipsis","property":"Groups"})",
     "editorOpened"},
    {"expand", kWithList, "expand Font", R"({"kind":"expand","property":"Font"})", "inspector"},
    {"collapse",
     {"drop TLumoListview", "expand Font"},
     "collapse Font",
     R"({"kind":"collapse","property":"Font"})",
     "inspector"},
    {"editorAdd", kWithEditor, "editor add", R"({"kind":"editorAdd"})", "editorRows"},
    {"editorDelete", kWithRows, "editor LumoListview1.Groups delete",
     R"({"kind":"editorDelete","window":"LumoListview1.Groups"})", "editorRows"},
    {"editorUp", kWithRows, "editor up", R"({"kind":"editorUp"})", "editorSelection"},
    {"editorDown",
     {"drop TLumoListview", "dblclick LumoListview1", "editor add", "editor add",
      "editor select 0"},
     "editor down",
     R"({"kind":"editorDown"})",
     "editorSelection"},
    {"editorSelect", kWithRows, "editor select 0-1",
     R"({"kind":"editorSelect","rows":{"ranges":[[0,1]]}})", "editorSelection"},
    {"editorKey", kWithRows, "editor key Delete", R"({"kind":"editorKey","text":"Delete"})",
     "editorRows"},
    {"editorType", kWithRows, "editor type x", R"({"kind":"editorType","text":"x"})", "changes"},
    {"editorClose", kWithEditor, "editor close", R"({"kind":"editorClose"})", "editorClosed"},
    {"show", kWithList, "show", R"({"kind":"show"})", "changes"},
    {"save", kWithList, "save", R"({"kind":"save"})", "saved"},
    {"undo", kWithList, "undo", R"({"kind":"undo"})", "componentRemoved"},
    {"redo", {"drop TLumoListview", "undo"}, "redo", R"({"kind":"redo"})", "componentAdded"},
    {"copy", kWithList, "copy", R"({"kind":"copy"})", "changes"},
    {"cut", kWithList, "cut", R"({"kind":"cut"})", "componentRemoved"},
    {"paste", {"drop TLumoListview", "copy"}, "paste", R"({"kind":"paste"})", "componentAdded"},
    {"editorCopy", kWithRows, "editor copy", R"({"kind":"editorCopy"})", "changes"},
    {"editorPaste",
     {"drop TLumoListview", "dblclick LumoListview1", "editor add", "editor select 0",
      "editor copy"},
     "editor LumoListview1.Groups paste",
     R"({"kind":"editorPaste","window":"LumoListview1.Groups"})",
     "editorRows"},
    {"editorDuplicate", kWithRows, "editor duplicate", R"({"kind":"editorDuplicate"})",
     "editorRows"},
    {"editorMoveUp", kWithRows, "editor move-up", R"({"kind":"editorMoveUp"})", "editorSelection"},
    {"editorMoveDown",
     {"drop TLumoListview", "dblclick LumoListview1", "editor add", "editor add",
      "editor select 0"},
     "editor move-down",
     R"({"kind":"editorMoveDown"})",
     "editorSelection"},
    {"editorMoveDown",
     {"drop TLumoListview", "dblclick LumoListview1", "editor add", "editor add", "editor add",
      "editor select 0"},
     "editor move-down 2",
     R"({"kind":"editorMoveDown","count":2})",
     "editorSelection"},
};

// A row's name: its wire name, and the row's place for a further row of one gesture.
std::string GestureCaseName(const testing::TestParamInfo<GestureCase>& info) {
  std::string name = info.param.Wire;
  // Looks for the same wire name in the rows before this one, as test names must be unique. The
  // first "size" row keeps its plain name; the second, at index 3, becomes "size_3".
  for (std::size_t i = 0; i < info.index; ++i)
    if (name == kGestureCases[i].Wire) return name + "_" + std::to_string(info.index);
  return name;
}

// Gives each row a fresh session, so its Setup starts from the plain form.
class EveryGesture : public WebServer, public testing::WithParamInterface<GestureCase> {};

TEST_P(EveryGesture, ReadsTheSameFromAScriptLineAndFromJsonAndRunsOverTheWeb) {
  const GestureCase& c = GetParam();
  // Parsed here without the server, so a mismatch between the two readers is reported apart from a
  // failure to run the gesture.
  const std::optional<host::session::Gesture> line = host::script::ParseGesture(c.Line);
  ASSERT_TRUE(line);
  const host::session::Gesture body = host::web::GestureFromJson(c.Json);
  EXPECT_TRUE(*line == body) << host::script::FormatGesture(body);
  EXPECT_EQ(host::session::SpecOf(body.Kind).Wire, std::string(c.Wire));
  // Each front writes the gesture back as it reads it.
  EXPECT_TRUE(host::script::ParseGesture(host::script::FormatGesture(body)) == body)
      << host::script::FormatGesture(body);
  EXPECT_TRUE(host::web::GestureFromJson(host::session::ToJson(body).dump()) == body)
      << host::session::ToJson(body).dump();

  // Setup lines are parsed as script but sent as JSON, so they run through the same web route as
  // the gesture under test.
  for (const char* setup : c.Setup)
    Gesture(host::session::ToJson(*host::script::ParseGesture(setup)));
  const json step = Gesture(json::parse(c.Json))["step"];
  EXPECT_EQ(step["gesture"], c.Wire);
  // Shows is accepted either as a key of the step, such as "rows" or "values", or as the kind of
  // one of its changes.
  bool shown = step.contains(c.Shows);
  for (const json& change : step["changes"]) shown = shown || change["kind"] == c.Shows;
  EXPECT_TRUE(shown) << step.dump();
}

INSTANTIATE_TEST_SUITE_P(Table, EveryGesture, testing::ValuesIn(kGestureCases), GestureCaseName);

// A gesture added to the table without a row above would go untried over the web.
TEST(GestureTable, EveryGestureHasACaseAboveAndOneRowOfItsOwn) {
  // Taken by reference, because the checks below compare addresses with the table's own rows; a
  // copy would fail them all.
  for (const host::session::GestureSpec& g : host::session::Gestures()) {
    EXPECT_TRUE(std::any_of(std::begin(kGestureCases), std::end(kGestureCases),
                            [&](const GestureCase& c) { return std::string(c.Wire) == g.Wire; }))
        << g.Wire;
    // The lookups must lead back to this very row. Should two gestures share a wire name, a verb
    // or a kind, the lookup could return just one of them and the other's check would fail.
    EXPECT_EQ(host::session::FindWire(g.Wire), &g);
    EXPECT_EQ(host::session::FindVerb(g.Verb), &g);
    EXPECT_EQ(&host::session::SpecOf(g.Kind), &g);
  }
}

TEST_F(WebServer, TheGestureTableIsARoute) {
  const json table = Get("/api/gestures")["gestures"];
  ASSERT_TRUE(table.is_array());
  const auto pick =
      std::find_if(table.begin(), table.end(), [](const json& g) { return g["kind"] == "pick"; });
  ASSERT_NE(pick, table.end());
  // The script's VALUE travels in the JSON field "text", so usage and arguments name the same
  // thing differently.
  EXPECT_EQ((*pick)["usage"], "pick PROPERTY VALUE");
  EXPECT_EQ((*pick)["arguments"], json::parse(R"(["property","text"])"));
  const auto select = std::find_if(table.begin(), table.end(),
                                   [](const json& g) { return g["kind"] == "editorSelect"; });
  ASSERT_NE(select, table.end());
  // The brackets mark the collection as optional, as in "editor select 1" next to "editor
  // LumoListview1.Groups delete".
  EXPECT_EQ((*select)["usage"], "editor [COLLECTION] select ROWS");
}

// --- the pictures idehost serve draws --------------------------------------------------------

TEST(SessionPictures, DrawTheSessionsWindowsAndThePalette) {
  const fs::path dir = test_support::FreshTestFolder("web-pictures");
  std::ofstream(dir / "Unit1.dfm", std::ios::binary) << kPlainForm;
  {
    // The inner block ends the session and the IDE before the folder with their form file is
    // removed.
    host::Ide ide;
    ide.LoadDefaultPackages(IDE_BIN_DIR);
    host::session::DesignSession session(ide, dir / "Unit1.dfm");
    // The double click opens the Groups editor; without it there would be no window whose toolbar
    // could be drawn.
    for (const char* line : {"drop TLumoListview", "dblclick LumoListview1"})
      session.Run(*host::script::ParseGesture(line));
    const host::web::PictureSource pictures = host::web::SessionPictures(ide.registries().Palette);
    // rfind with position 0 tests only the start of the data, here the first four bytes of the PNG
    // signature. A missing picture gives false, so it can be used straight in EXPECT_TRUE.
    auto png = [&](const std::string& what, const std::map<std::string, std::string>& params) {
      const std::optional<host::web::Picture> p = pictures(session, what, params);
      return p && p->ContentType == "image/png" && p->Data.rfind("\x89PNG", 0) == 0;
    };
    EXPECT_TRUE(png("inspector", {{"property", "Left"}}));
    EXPECT_TRUE(png("dropdown", {{"property", "Align"}}));
    EXPECT_TRUE(png("toolbar", {{"window", "LumoListview1.Groups"}, {"index", "0"}}));
    EXPECT_TRUE(png("palette", {{"page", ide.registries().Palette.Pages().at(0).Name}}));
    // The IDE's own components on their pages, each with its bitmap.
    for (const host::session::StandardComponent& c : host::session::StandardComponents()) {
      EXPECT_TRUE(png("paletteBitmap", {{"class", c.Class}})) << c.Class;
      EXPECT_TRUE(png("palette", {{"page", c.Page}})) << c.Page;
    }
    EXPECT_TRUE(png("paletteBitmap", {{"class", "TLumoListview"}}));
    // From here on an empty result is expected: a class without a palette bitmap and a page that
    // does not exist give no picture rather than an exception.
    EXPECT_FALSE(pictures(session, "paletteBitmap", {{"class", "TForm"}}));
    EXPECT_FALSE(pictures(session, "palette", {{"page", "NoSuchPage"}}));
    // What the session does not show draws nothing, and the page goes on without it.
    EXPECT_FALSE(pictures(session, "toolbar", {{"window", "LumoListview1.Items"}, {"index", "0"}}));
    EXPECT_FALSE(pictures(session, "inspector", {{"property", "NoSuchRow"}}));
    // An index that is not a number is treated like any other button that is not there.
    EXPECT_FALSE(
        pictures(session, "toolbar", {{"window", "LumoListview1.Groups"}, {"index", "x"}}));
    EXPECT_FALSE(pictures(session, "nothing", {}));
  }
  fs::remove_all(dir);
}

// The page lays its boxes over the inspector's pictures by what the pictures say of
// themselves: where a row's value cell lies, where the drop-down's list and entries lie.
TEST(SessionPictures, TellWhereTheInspectorsCellsAndEntriesLie) {
  const fs::path dir = test_support::FreshTestFolder("web-picture-layout");
  std::ofstream(dir / "Unit1.dfm", std::ios::binary) << kPlainForm;
  {
    host::Ide ide;
    ide.LoadDefaultPackages(IDE_BIN_DIR);
    host::session::DesignSession session(ide, dir / "Unit1.dfm");
    session.Run(*host::script::ParseGesture("drop TLumoListview"));
    const host::web::PictureSource pictures = host::web::SessionPictures(ide.registries().Palette);
    // These kinds answer with JSON about a picture instead of an image. A missing answer is
    // reported by its name and gives a null value.
    auto data = [&](const std::string& what, const std::map<std::string, std::string>& params) {
      const std::optional<host::web::Picture> p = pictures(session, what, params);
      EXPECT_TRUE(p && p->ContentType == "application/json") << what;
      return p ? json::parse(p->Data) : json();
    };
    const json layout = data("inspectorLayout", {});
    const json& cell = layout["value"];
    EXPECT_GT(cell["left"].get<int>(), 0);
    EXPECT_GT(cell["right"].get<int>(), cell["left"].get<int>());
    // The cell ends strictly above the row's height, so a box laid over it stays inside its own
    // row.
    EXPECT_LT(cell["bottom"].get<int>(), layout["rowHeight"].get<int>());

    const json drop = data("dropdownEntries", {{"property", "Align"}});
    // The drop-down's picture puts the value cell where the inspector's does, so the page can use
    // one set of coordinates for both.
    EXPECT_EQ(drop["value"], cell);
    const json& list = drop["list"];
    EXPECT_EQ(list["left"], cell["left"]);
    // The list hangs directly below the row: it starts one row height down, at the left edge of
    // the value cell, and reaches the right and bottom edges of the picture.
    EXPECT_EQ(list["top"], layout["rowHeight"]);
    EXPECT_EQ(list["right"], drop["width"]);
    EXPECT_EQ(list["bottom"], drop["height"]);
    ASSERT_EQ(drop["entries"].size(), 7u);  // alNone ... alCustom
    // Entries may touch the edges of the list but not cross them, so a click on an entry is also a
    // click in the list.
    for (const json& e : drop["entries"]) {
      EXPECT_GE(e["left"].get<int>(), list["left"].get<int>());
      EXPECT_GE(e["top"].get<int>(), list["top"].get<int>());
      EXPECT_LE(e["right"].get<int>(), list["right"].get<int>());
      EXPECT_LE(e["bottom"].get<int>(), list["bottom"].get<int>());
    }
  }
  fs::remove_all(dir);
}

// Stopping with a connection idle between requests or half-way through one is prompt:
// their waits end with the stop.
TEST_F(WebServer, StoppingEndsIdleAndHalfSentConnections) {
  Stop();
  // Far longer than the test may take, so if the connections close it is due to the stop and not
  // to the limit on slow requests.
  RequestArrival = std::chrono::minutes(10);
  SetUp();
  RawConnection idle(Port);
  RawConnection half(Port);
  // A complete request first, so that this connection is then idle between requests and not merely
  // new.
  ASSERT_TRUE(idle.Send(RequestHead("GET /api/state HTTP/1.1", Port) + "\r\n"));
  EXPECT_THAT(idle.ReceiveUntil("\r\n", 5000), StartsWith("HTTP/1.1 200"));
  ASSERT_TRUE(half.Send("GET /api/state HTTP/1.1\r\n"));
  // Joins the server's thread too, so a server that waited for either connection would hold the
  // test up right here.
  Stop();
  // Closed reads past what is left of the first answer before it looks for the end of the
  // connection.
  EXPECT_TRUE(idle.Closed(1000));
  EXPECT_TRUE(half.Closed(1000));
}

// --- the JSON of gestures and states ------------------------------------------------------

TEST(WebJson, RowRangesJoinAdjacentRows) {
  // No rows give an empty array, not null, so the page can loop over it without a special case.
  EXPECT_EQ(host::web::RowRanges({}), json::array());
  // Rows 0, 1 and 2 follow one another and become [0,2]; 5 stands alone as [5,5]; 7 and 8 become
  // [7,8]. Both ends are part of the range.
  EXPECT_EQ(host::web::RowRanges({0, 1, 2, 5, 7, 8}), json::parse("[[0,2],[5,5],[7,8]]"));
}

TEST(WebJson, GesturesReadEveryField) {
  // Mixes the two ways to write rows: the bare 3 is read as a range of its own, and [5,9] as first
  // and last row.
  const auto g = host::web::GestureFromJson(
      R"({"kind":"editorSelect","window":"A.Items","rows":{"ranges":[3,[5,9]]}})");
  EXPECT_EQ(g.Kind, host::session::GestureKind::EditorSelect);
  EXPECT_EQ(g.Window, "A.Items");
  ASSERT_EQ(g.Rows.Ranges.size(), 2u);
  EXPECT_EQ(g.Rows.Ranges[0].First, 3);
  EXPECT_EQ(g.Rows.Ranges[1].Last, 9);
  // The word "all" in place of an object sets a flag, so the sender need not know how many rows
  // there are.
  EXPECT_TRUE(host::web::GestureFromJson(R"({"kind":"editorSelect","rows":"all"})").Rows.All);
  // Empty "names" and "parent" are accepted on a gesture that does not use them, and the space
  // within the text is kept.
  const auto set = host::web::GestureFromJson(
      R"({"kind":"set","property":"Caption","text":"Two words","names":[],"parent":""})");
  EXPECT_EQ(set.Property, "Caption");
  EXPECT_EQ(set.Text, "Two words");
}

TEST(WebJson, TokensAreRandomHex) {
  const std::string a = host::web::RandomToken();
  // 32 hex digits stand for 16 bytes.
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Two tokens made one after the other must differ, so a fixed value or a generator restarted
  // from the same seed would be caught.
  EXPECT_NE(a, host::web::RandomToken());
}

}  // namespace
