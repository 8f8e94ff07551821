/*
 * Serves a design session to a browser: the page, its state, gestures, pictures and a stream of
 * state changes. Connection threads check a request's host, origin and token, then hand work that
 * touches the session to CallQueue and block until the thread inside DesignServer::Run has done
 * it. After a gesture, Refresh rebuilds the state text and raises the version, which wakes the
 * event streams. Start must come before Run, since it fills the fields that connection threads
 * read without a lock. Shutdown releases waiting streams and calls before it joins the listening
 * thread.
 */
#include "web/design_server.h"

#include <httplib.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <thread>

#include "session/gestures.h"
#include "session/session_json.h"
#include "web/connections.h"
#include "web/page_files.h"
#include "web/web_json.h"

namespace host::web {

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kTokenHeader = "X-Idehost-Token";
constexpr int kMaxRowSlice = 2000;

// A plain value, so the session's thread can build an answer while the httplib::Response is
// written only on the connection's own thread.
struct Reply {
  int Status = 200;
  std::string Body;
  std::string Type = "application/json";
};

Reply JsonReply(int status, const json& j) {
  return {status, j.dump(), "application/json"};
}

Reply ErrorReply(int status, const std::string& message) {
  return JsonReply(status, {{"error", message}});
}

void Send(httplib::Response& res, const Reply& reply) {
  res.status = reply.Status;
  res.set_content(reply.Body, reply.Type.c_str());
}

// High half first: the byte 0xaf becomes "af", so the text is twice as long as the data.
std::string Hex(const unsigned char* data, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

bool SameSecret(const std::string& given, const std::string& token) {
  // Constant time in the given text: every byte is looked at, whatever differs.
  unsigned char diff = given.size() == token.size() ? 0 : 1;
  // The modulo keeps the index inside the token when the lengths differ. Given "abcabc" for the
  // token "abc" each XOR is zero, and only the size check above makes the result false.
  for (std::size_t i = 0; i < given.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ (token.empty() ? 0 : token[i % token.size()]));
  return diff == 0 && !token.empty();
}

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// An empty host counts as well: BindProblem turns it into a null name, which with AI_PASSIVE means
// the wildcard address.
bool IsAnyAddress(const std::string& host) {
  return host == "0.0.0.0" || host == "::" || host.empty();
}

// An address written as digits: a browser only sends such a Host for that address itself,
// never for a name some other site's DNS could point here.
bool IsAddressLiteral(const std::string& host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
      return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
    });
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
  });
}

// "::1" becomes "[::1]", so that a port can follow without its colon being read as part of the
// address.
std::string UrlHost(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Start sends nosniff with the answers, so a browser goes by this type alone: a script that fell
// through to the last line would not be run.
const char* ContentType(std::string_view name) {
  auto ends = [&](std::string_view ext) {
    return name.size() >= ext.size() && name.substr(name.size() - ext.size()) == ext;
  };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  return "application/octet-stream";
}

const PageFile* FindPageFile(std::string_view name) {
  for (const PageFile& f : PageFiles())
    if (f.Name == name) return &f;
  return nullptr;
}

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// expanded again and the loop ends.
void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
  for (std::size_t pos = 0; (pos = text.find(what, pos)) != std::string::npos; pos += with.size())
    text.replace(pos, what.size(), with);
}

// A non-negative decimal number of a query, or none.
std::optional<int> Count(const httplib::Request& req, const char* key) {
  if (!req.has_param(key)) return std::nullopt;
  const std::string text = req.get_param_value(key);
  // Nine digits reach at most 999999999, which fits an int, so stoi cannot overflow. Signs and
  // spaces are refused too.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoi(text);
}

// A paste's "clipboard" (the browser's clipboard text) taken out of the body, the rest
// read as any gesture is.
std::string TakeClipboard(const std::string& body, std::optional<std::string>& clipboard) {
  if (body.find("\"clipboard\"") == std::string::npos) return body;
  // Parsed without exceptions: a malformed body goes back unchanged, and GestureFromJson is left
  // to judge it.
  json j = json::parse(body, nullptr, false);
  if (!j.is_object() || !j.contains("clipboard")) return body;
  if (!j["clipboard"].is_string()) throw BadRequest("\"clipboard\" must be a string");
  clipboard = j["clipboard"].get<std::string>();
  j.erase("clipboard");
  return j.dump();
}

// Decides whether Gesture puts the session's clipboard into its answer; a cut counts, since it
// copies as well.
bool Copies(session::GestureKind kind) {
  return kind == session::GestureKind::Copy || kind == session::GestureKind::Cut ||
         kind == session::GestureKind::EditorCopy;
}

bool Pastes(session::GestureKind kind) {
  return kind == session::GestureKind::Paste || kind == session::GestureKind::EditorPaste;
}

// Session calls handed from the worker threads to the thread that runs the session.
class CallQueue {
 public:
  // Runs call on the session's thread and gives its reply; 503 once the server stops.
  Reply Call(std::function<Reply()> call) {
    std::future<Reply> result;
    {
      std::lock_guard lock(FLock);
      // Looked at under the same lock as the push, so no task can slip in after Close has emptied
      // the queue and leave its caller waiting forever.
      if (FClosed) return ErrorReply(503, "the server is stopping");
      FTasks.push_back({std::move(call), {}});
      // Taken before the lock is released: after that, Run may move the task away.
      result = FTasks.back().Done.get_future();
    }
    FReady.notify_all();
    // Blocks until the call has run or been refused, which is why handlers may pass lambdas that
    // capture their locals by reference.
    return result.get();
  }

  // Runs queued calls until Stop, or until stopRequested says so.
  void Run(const std::function<bool()>& stopRequested) {
    std::unique_lock lock(FLock);
    // stopRequested runs with FLock held, so it must not call Stop, Close or Call on this queue:
    // the mutex is not recursive.
    while (!FStop && !(stopRequested && stopRequested())) {
      // Nothing notifies the queue when stopRequested changes its answer, so the wait ends after
      // 100 ms at the latest to ask again.
      FReady.wait_for(lock, std::chrono::milliseconds(100),
                      [&] { return FStop || !FTasks.empty(); });
      // The queue is drained before FStop is looked at again, so calls queued ahead of a Stop
      // still run.
      while (!FTasks.empty()) {
        Task task = std::move(FTasks.front());
        FTasks.pop_front();
        // Released while the call runs, so that other threads can queue theirs and Stop does not
        // have to wait for a long gesture.
        lock.unlock();
        try {
          task.Done.set_value(task.Call());
        } catch (const std::exception& e) {
          // An exception becomes a 500 reply here; let through, it would end Run and leave this
          // caller and the queued ones without a proper answer.
          task.Done.set_value(ErrorReply(500, e.what()));
        } catch (...) {
          task.Done.set_value(ErrorReply(500, "internal error"));
        }
        lock.lock();
      }
    }
    // Close takes the same lock, so it has to be free by then.
    lock.unlock();
    Close();
  }

  void Stop() {
    {
      std::lock_guard lock(FLock);
      FStop = true;
    }
    FReady.notify_all();
  }

  // Refuses new calls and answers those still waiting.
  void Close() {
    // The tasks are moved out under the lock and answered outside it. A second Close finds an
    // empty queue and does nothing more, so Run and Impl::Shutdown can both call it.
    std::deque<Task> left;
    {
      std::lock_guard lock(FLock);
      FClosed = true;
      left.swap(FTasks);
    }
    for (Task& task : left) task.Done.set_value(ErrorReply(503, "the server is stopping"));
  }

 private:
  struct Task {
    std::function<Reply()> Call;
    std::promise<Reply> Done;
  };
  std::mutex FLock;
  std::condition_variable FReady;
  std::deque<Task> FTasks;
  // Asks Run to end. Calls are still accepted until FClosed is set, and those left over by then
  // get a 503.
  bool FStop = false;
  bool FClosed = false;
};

// The texts for answers that bring no message of their own, used by the error handler and by the
// routes that refuse a body.
const char* StatusText(int status) {
  switch (status) {
    case 400:
      return "bad request";
    case 403:
      return "forbidden";
    case 404:
      return "no such route";
    case 405:
      return "method not allowed";
    case 413:
      return "the request body is too large";
    case 414:
      return "the request line is too long";
    case 415:
      return "unsupported media type";
    default:
      return "the request failed";
  }
}

// Only SO_REUSEADDR (a restarted server binds while old connections linger): the
// library's default SO_REUSEPORT would let a second server listen on the same port too.
void ExclusiveAddress(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// Why host:port cannot be bound, asked of the system with a socket of the same options.
std::string BindProblem(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0)
    return "no such address";
  // Kept when the trial below fails for another reason, or succeeds because the port has been
  // freed in the meantime. Only the first address found is tried.
  std::string problem = "address in use or not this machine's";
  if (found) {
    const int sock = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    if (sock >= 0) {
      ExclusiveAddress(sock);
      if (bind(sock, found->ai_addr, found->ai_addrlen) != 0)
        problem = errno == EADDRINUSE      ? "address in use"
                  : errno == EADDRNOTAVAIL ? "not an address of this machine"
                  : errno == EACCES        ? "permission denied"
                                           : problem;
      // Comes after errno has been read, since close may change it.
      close(sock);
    }
  }
  freeaddrinfo(found);
  return problem;
}

// Counts an event stream while its response lives.
class EventTicket {
 public:
  explicit EventTicket(ConnectionServer& server) : FServer(server) {}
  ~EventTicket() { FServer.EndEventStream(); }
  EventTicket(const EventTicket&) = delete;
  EventTicket& operator=(const EventTicket&) = delete;

 private:
  ConnectionServer& FServer;
};

}  // namespace

std::string RandomToken() {
  // 16 bytes give a token of 32 hex digits. A short read throws, so a partly filled buffer is
  // never used.
  unsigned char bytes[16];
  std::ifstream random("/dev/urandom", std::ios::binary);
  if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes))
    throw std::runtime_error("cannot read /dev/urandom for the server's token");
  return Hex(bytes, sizeof bytes);
}

// Shared by three kinds of thread: the one in Run, which owns the session and State; the
// connection threads, which reach those through Calls; and the listening thread. What the streams
// need is copied into StateText under PublishLock, so they never touch the session.
struct DesignServer::Impl {
  Impl(session::DesignSession& s, const ServerOptions& o)
      : Session(s), Options(o), Server(ConnectionLimits{.RequestArrival = o.RequestArrival}) {}

  session::DesignSession& Session;
  // Refers to DesignServer's FOptions, which therefore has to outlive this object.
  const ServerOptions& Options;
  ConnectionServer Server;
  std::thread Listener;
  CallQueue Calls;
  // Hosts, AnyAddressLiteral and Port are written by Start before the listening thread exists and
  // only read afterwards, so they need no lock.
  std::vector<std::string> Hosts;  // Host headers accepted, lower case
  bool AnyAddressLiteral = false;
  int Port = 0;

  // On the session's thread only.
  session::DesignState State;
  json Compact;  // State without the editors' rows
  json Palette;

  // What the event streams send, guarded by PublishLock.
  std::mutex PublishLock;
  std::condition_variable Published;
  std::uint64_t Version = 0;
  std::string StateText;  // {"version": ..., "state": ...}
  bool Stopping = false;

  // Runs on the session's thread, or in Start before any other thread exists. The state is
  // gathered before the lock is taken, so streams are held up only while the text is built.
  // Version and StateText change under one lock, so a reader never sees a text with another
  // version's number.
  void Refresh() {
    State = Session.State();
    Compact = CompactState(State);
    std::lock_guard lock(PublishLock);
    ++Version;
    StateText =
        json{{"version", Version},
             {"state", Compact},
             {"pictures", Options.Pictures ? Options.PictureKinds : std::vector<std::string>()}}
            .dump();
    Published.notify_all();
  }

  std::uint64_t CurrentVersion() {
    std::lock_guard lock(PublishLock);
    return Version;
  }

  bool HostAllowed(const std::string& header) const {
    const std::string host = Lower(header);
    if (std::find(Hosts.begin(), Hosts.end(), host) != Hosts.end()) return true;
    if (!AnyAddressLiteral) return false;
    const std::string suffix = ":" + std::to_string(Port);
    return host.size() > suffix.size() && host.ends_with(suffix) &&
           IsAddressLiteral(host.substr(0, host.size() - suffix.size()));
  }

  // Host, Origin and token, before any route runs.
  httplib::Server::HandlerResponse Check(const httplib::Request& req, httplib::Response& res) {
    // A refused request's body is never read: the connection ends with the answer.
    auto refuse = [&](const std::string& message) {
      ConnectionServer::CloseAfterAnswer();
      res.set_header("Connection", "close");
      Send(res, ErrorReply(403, message));
      return httplib::Server::HandlerResponse::Handled;
    };
    const std::string host = req.get_header_value("Host");
    if (!HostAllowed(host)) return refuse("the Host header does not name this server");
    if (req.has_header("Origin") &&
        Lower(req.get_header_value("Origin")) != "http://" + Lower(host))
      return refuse("requests from another origin are refused");
    // The query is the fallback because a page's first load, its script files and a browser's
    // EventSource cannot carry a header of their own.
    const std::string token = req.has_header(kTokenHeader) ? req.get_header_value(kTokenHeader)
                                                           : req.get_param_value("token");
    if (!SameSecret(token, Options.Token))
      return refuse(token.empty() ? "the request carries no token" : "the token is wrong");
    // Unhandled lets the library go on to the route.
    return httplib::Server::HandlerResponse::Unhandled;
  }

  Reply Page(const std::string& nonce) {
    const PageFile* index = FindPageFile("index.html");
    if (!index) return ErrorReply(500, "the page is missing from this build");
    std::string text(index->Data);
    // Scripts import each other by plain path, which Check would refuse for want of a token. The
    // import map sends each such path to the same path with the token added.
    json imports = json::object();
    for (const PageFile& f : PageFiles())
      if (f.Name.ends_with(".js"))
        imports["/page/" + std::string(f.Name)] =
            "/page/" + std::string(f.Name) + "?token=" + Options.Token;
    ReplaceAll(text, "{{IMPORTS}}", json{{"imports", imports}}.dump());
    ReplaceAll(text, "{{TOKEN}}", Options.Token);
    ReplaceAll(text, "{{NONCE}}", nonce);
    return {200, text, ContentType("index.html")};
  }

  Reply Rows(const std::string& window, int from, int count) {
    // Reads the State of the last Refresh. That ran on this same thread, so the version in the
    // answer belongs to these rows.
    const session::EditorWindowState* editor = nullptr;
    for (const auto& e : State.Editors)
      if (window.empty() ? e.Foreground : e.Collection == window) editor = &e;
    if (!editor)
      return ErrorReply(404, window.empty() ? "no editor window is open"
                                            : "no editor window is open on " + window);
    // With 50 rows, from 40 and count 100 give rows 40 to 49; from 80 is cut to 50 and gives an
    // empty list, not an error. Since first is at most total, adding the slice limit cannot
    // overflow in practice.
    const int total = static_cast<int>(editor->Rows.size());
    const int first = std::min(from, total);
    const int last = std::min(total, first + std::min(count, kMaxRowSlice));
    // The binary search below relies on editor->Selected being in ascending order.
    json rows = json::array();
    for (int i = first; i < last; ++i)
      rows.push_back(
          {{"index", i},
           {"caption", editor->Rows[static_cast<std::size_t>(i)]},
           {"selected", std::binary_search(editor->Selected.begin(), editor->Selected.end(), i)}});
    return JsonReply(200, {{"version", CurrentVersion()},
                           {"window", editor->Collection},
                           {"rowCount", total},
                           {"from", first},
                           {"rows", std::move(rows)}});
  }

  // Must run on the session's thread. The two exceptions caught here are answered with 422; others
  // pass on to CallQueue::Run, which answers 500.
  Reply Gesture(const session::Gesture& g) {
    json error;
    int status = 200;
    json step;
    try {
      step = CompactStep(Session.Run(g));
    } catch (const session::PackageError& e) {
      status = 422;
      error = {{"error", e.what()}, {"exceptionClass", e.ClassName()}};
    } catch (const session::GestureError& e) {
      status = 422;
      error = {{"error", e.what()}};
    }
    // A gesture that failed half-way may have changed what the IDE shows, too.
    Refresh();
    json body = status == 200 ? json{{"step", std::move(step)}} : std::move(error);
    // Failed gestures carry version and state as well, so the page can redraw from the answer
    // without waiting for its event stream.
    body["version"] = CurrentVersion();
    body["state"] = Compact;
    // What was copied goes to the page, for the browser's clipboard.
    if (status == 200 && Copies(g.Kind)) body["clipboard"] = Session.Clipboard();
    return JsonReply(status, body);
  }

  // The order of registration matters: the library tries handlers in that order, and the catch-all
  // patterns near the end would otherwise take over /api/gesture.
  void Routes() {
    Server.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return Check(req, res); });
    Server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      // Only an empty body is filled in, so the message a route or Check has already written is
      // kept.
      if (res.body.empty()) Send(res, ErrorReply(res.status, StatusText(res.status)));
    });
    Server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
          std::string message = "internal error";
          try {
            if (e) std::rethrow_exception(e);
          } catch (const std::exception& x) {
            message = x.what();
          } catch (...) {
          }
          Send(res, ErrorReply(500, message));
        });

    Server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
      // The import map is the page's one inline script; a nonce of its own lets it run.
      const std::string nonce = RandomToken();
      Send(res, Page(nonce));
      res.set_header("Content-Security-Policy",
                     "default-src 'self'; img-src 'self' data: blob:; script-src 'self' 'nonce-" +
                         nonce + "'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    });
    Server.Get(R"(/page/([A-Za-z0-9_.-]+))",
               [](const httplib::Request& req, httplib::Response& res) {
                 const PageFile* file = FindPageFile(req.matches[1].str());
                 // The stored index.html still has its placeholders, so it is given out only
                 // through "/", where Page fills them in. The route's pattern allows no slash in a
                 // name.
                 if (!file || file->Name == "index.html")
                   return Send(res, ErrorReply(404, "no such file"));
                 res.set_content(std::string(file->Data), ContentType(file->Name));
               });
    Server.Get("/api/state", [this](const httplib::Request&, httplib::Response& res) {
      // Going through the queue places the answer after the gestures queued before it. PublishLock
      // is taken as for any other use of StateText.
      Send(res, Calls.Call([this] {
        std::lock_guard lock(PublishLock);
        return Reply{200, StateText, "application/json"};
      }));
    });
    Server.Get("/api/gestures", [](const httplib::Request&, httplib::Response& res) {
      Send(res, JsonReply(200, {{"gestures", session::GesturesJson()}}));
    });
    Server.Get("/api/palette", [this](const httplib::Request&, httplib::Response& res) {
      // Read here without a lock: Start fills the palette before the listening thread begins, and
      // nothing changes it later.
      Send(res, JsonReply(200, Palette));
    });
    Server.Get("/api/editor/rows", [this](const httplib::Request& req, httplib::Response& res) {
      const std::optional<int> from = Count(req, "from");
      const std::optional<int> count = Count(req, "count");
      if (!from || !count)
        return Send(res, ErrorReply(400, "from and count must be non-negative numbers"));
      const std::string window = req.get_param_value("window");
      Send(res, Calls.Call([&] { return Rows(window, *from, *count); }));
    });
    // The body is read here, up to the limit whatever its encoding (the library's own
    // limit holds only for bodies of a declared length).
    Server.Post("/api/gesture", [this](const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& reader) {
      // Only the beginning is compared, so "application/json; charset=utf-8" is accepted too.
      if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
        ConnectionServer::CloseAfterAnswer();
        res.set_header("Connection", "close");
        return Send(res, ErrorReply(415, "a gesture is sent as application/json"));
      }
      std::string body;
      bool tooLarge = false;
      if (req.has_header("Content-Length")) {
        const std::string length = req.get_header_value("Content-Length");
        // Up to 18 digits fit the unsigned 64-bit result of strtoull; a longer length is taken as
        // too large without being converted.
        tooLarge =
            length.size() > 18 || std::strtoull(length.c_str(), nullptr, 10) > Options.MaxBody;
      }
      const bool read = !tooLarge && reader([&](const char* data, std::size_t n) {
        // The assignment sets the flag and its negation returns false, which stops the reader.
        // With a limit of 1000, 900 bytes held and 200 arriving, the body is refused before the
        // append, so it never grows past the limit.
        if (body.size() + n > Options.MaxBody) return !(tooLarge = true);
        body.append(data, n);
        return true;
      });
      if (!read) {
        // Unread bytes of the body may still be on the connection and would be taken for the next
        // request, hence the close.
        ConnectionServer::CloseAfterAnswer();
        res.set_header("Connection", "close");
        return Send(res, tooLarge || res.status == 413
                             ? ErrorReply(413, StatusText(413))
                             : ErrorReply(400, "the request body could not be read"));
      }
      session::Gesture g;
      std::optional<std::string> clipboard;
      try {
        g = GestureFromJson(TakeClipboard(body, clipboard));
        if (clipboard && !Pastes(g.Kind))
          throw BadRequest("only a paste gesture carries \"clipboard\"");
      } catch (const BadRequest& e) {
        return Send(res, ErrorReply(400, e.what()));
      }
      Send(res, Calls.Call([&]() -> Reply {
        // An empty text or exactly the session's own path goes through. The paths are compared as
        // text, so another spelling of the same file is refused as well.
        if (g.Kind == session::GestureKind::Save && !g.Text.empty() &&
            g.Text != Session.File().string())
          return ErrorReply(403, "the web page saves only the form file it was given (" +
                                     Session.File().string() + ")");
        // The page's clipboard is the browser's: no file of this machine is read or written.
        const session::GestureArgs args = session::SpecOf(g.Kind).Args;
        if ((args == session::GestureArgs::Clipboard ||
             args == session::GestureArgs::EditorClipboard) &&
            !g.Text.empty())
          return ErrorReply(403, "the web page copies and pastes through the session, not files");
        // Set before the gesture runs, so that the paste finds it. A paste without one uses what
        // the session already holds.
        if (clipboard) Session.SetClipboard(std::move(*clipboard));
        return Gesture(g);
      }));
    });
    Server.Get("/api/picture", [this](const httplib::Request& req, httplib::Response& res) {
      if (!Options.Pictures) return Send(res, ErrorReply(404, "this build draws no pictures"));
      // The drawing function gets neither the token nor "what", which it receives as an argument
      // of its own.
      std::map<std::string, std::string> params;
      for (const auto& [k, v] : req.params)
        if (k != "token" && k != "what") params[k] = v;
      const std::string what = req.get_param_value("what");
      std::optional<Picture> picture;
      // Drawn on the session's thread, because the function is handed the live session.
      Send(res, Calls.Call([&]() -> Reply {
        picture = Options.Pictures(Session, what, params);
        if (!picture) return ErrorReply(404, "no picture of " + what);
        return {200, std::move(picture->Data), picture->ContentType};
      }));
    });
    // Any other body is refused unread.
    auto refuse = [](int status, const char* message) {
      // Taking a ContentReader keeps the library from reading the body before this handler runs.
      return [status, message](const httplib::Request&, httplib::Response& res,
                               const httplib::ContentReader&) {
        ConnectionServer::CloseAfterAnswer();
        res.set_header("Connection", "close");
        Send(res, ErrorReply(status, message));
      };
    };
    Server.Post(".*", refuse(404, StatusText(404)));
    Server.Put(".*", refuse(405, StatusText(405)));
    Server.Patch(".*", refuse(405, StatusText(405)));
    Server.Delete(".*", refuse(405, StatusText(405)));
    // Each tab's stream is counted apart from the connections that carry requests.
    Server.Get("/api/events", [this](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "no-store");
      if (!Server.BeginEventStream())
        return Send(res, ErrorReply(503, "too many pages are listening to this server"));
      auto ticket = std::make_shared<EventTicket>(Server);
      // Start's Refresh makes Version at least 1, so a new stream differs from 0 and sends the
      // current state at once. It is shared because the provider may be copied, and the copies
      // must agree on what was sent.
      auto sent = std::make_shared<std::uint64_t>(0);
      res.set_chunked_content_provider(
          "text/event-stream", [this, sent, ticket](std::size_t, httplib::DataSink& sink) {
            std::unique_lock lock(PublishLock);
            Published.wait_for(lock, std::chrono::seconds(15),
                               [&] { return Stopping || Version != *sent; });
            if (Stopping) return false;
            // Sent after 15 seconds without a change. A line that starts with a colon is a comment
            // to an event stream's reader, and writing it shows whether the tab is still there.
            std::string message = ": still here\n\n";
            if (Version != *sent) {
              *sent = Version;
              // Several changes during one wait become a single event with the latest state. The
              // JSON is dumped on one line, with line breaks in strings escaped, so one data field
              // holds it all.
              message = "event: state\ndata: " + StateText + "\n\n";
            }
            // A write can stall on a slow client; with the lock still held, Refresh and with it
            // the session's thread would have to wait.
            lock.unlock();
            return sink.write(message.data(), message.size());
          });
    });
  }

  // The order lets the join end: streams are woken and waiting calls answered first, because the
  // library waits for its connection threads before Listen returns. It may run twice, from Run and
  // from the destructor; the second time there is no thread left to join.
  void Shutdown() {
    {
      std::lock_guard lock(PublishLock);
      Stopping = true;
    }
    Published.notify_all();
    Calls.Close();
    Server.Shutdown();
    if (Listener.joinable()) Listener.join();
  }
};

DesignServer::DesignServer(session::DesignSession& session, ServerOptions options)
    : FOptions(std::move(options)) {
  // Settled before Start can serve a page or Url can be asked for, both of which put the token
  // into their text.
  if (FOptions.Token.empty()) FOptions.Token = RandomToken();
  FImpl = std::make_unique<Impl>(session, FOptions);
}

DesignServer::~DesignServer() {
  FImpl->Shutdown();
}

int DesignServer::Start() {
  Impl& s = *FImpl;
  json pages = json::array();
  for (const PalettePage& p : FOptions.Palette)
    pages.push_back({{"name", p.Name}, {"components", p.Classes}});
  s.Palette = {{"pages", std::move(pages)}};
  // Gives the first state and version before a client can connect, and reads the session on the
  // caller's thread.
  s.Refresh();

  s.Server.set_socket_options(ExclusiveAddress);
  s.Server.set_payload_max_length(FOptions.MaxBody);
  // Answers go out as soon as they are written, not held back for the next packet.
  s.Server.set_tcp_nodelay(true);
  s.Server.set_default_headers({{"Cache-Control", "no-store"},
                                {"X-Content-Type-Options", "nosniff"},
                                {"X-Frame-Options", "DENY"},
                                {"Referrer-Policy", "no-referrer"}});
  s.Routes();
  // Port 0 lets the system choose a free port, and FPort then holds the real one. The assignments
  // inside the conditions set it in both cases.
  const bool bound = FOptions.Port == 0
                         ? (FPort = s.Server.bind_to_any_port(FOptions.Host)) > 0
                         : s.Server.bind_to_port(FOptions.Host, FPort = FOptions.Port);
  if (!bound)
    throw std::runtime_error("cannot listen on " + UrlHost(FOptions.Host) +
                             (FOptions.Port ? ":" + std::to_string(FOptions.Port) : "") + ": " +
                             BindProblem(FOptions.Host, FOptions.Port));
  s.Server.WidenBacklog();
  s.Port = FPort;
  const std::string port = ":" + std::to_string(FPort);
  // Filled only now because the accepted Host headers contain the port that was really bound.
  s.Hosts.push_back(Lower(UrlHost(FOptions.Host)) + port);
  if (IsLoopback(FOptions.Host))
    for (const char* h : {"localhost", "127.0.0.1", "[::1]"}) s.Hosts.push_back(h + port);
  s.AnyAddressLiteral = IsAnyAddress(FOptions.Host);
  // Started last, since connection threads read the fields set above without a lock.
  s.Listener = std::thread([&s] { s.Server.Listen(); });
  return FPort;
}

// The calling thread becomes the session's thread until Stop or stopRequested ends the loop. It
// returns only after the listening thread has been joined.
void DesignServer::Run(const std::function<bool()>& stopRequested) {
  FImpl->Calls.Run(stopRequested);
  FImpl->Shutdown();
}

// Only raises the flag and wakes Run, which does the shutting down itself, so this does not wait
// for connections to end.
void DesignServer::Stop() {
  FImpl->Calls.Stop();
}

// Names the real port only after Start has bound it.
std::string DesignServer::Url() const {
  return "http://" + UrlHost(FOptions.Host) + ":" + std::to_string(FPort) +
         "/?token=" + FOptions.Token;
}

std::uint64_t DesignServer::Version() const {
  return FImpl->CurrentVersion();
}

}  // namespace host::web
