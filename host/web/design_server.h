// The web front of a design session: a local HTTP server (cpp-httplib) that serves the
// page and a small JSON API, and turns every request into a gesture of the one session.
//
//   GET  /?token=T                   the page
//   GET  /page/FILE                  its style sheet and script modules
//   GET  /api/state                  {"version", "state", "pictures"}: what the IDE shows,
//                                    and the kinds of pictures the server draws
//   GET  /api/gestures               {"gestures": [{"kind", "verb", "usage", "arguments",
//                                    "help"}]}: every gesture the session takes
//   GET  /api/palette                {"pages": [{"name", "components": [...]}]}
//   GET  /api/editor/rows?window=COLLECTION&from=F&count=C
//                                    a slice of an editor window's rows
//   POST /api/gesture                one gesture as JSON -> {"version", "step", "state"};
//                                    a paste (of components or of an editor window's
//                                    items) may carry "clipboard", the browser's text; a
//                                    copy's or cut's answer carries "clipboard"
//   GET  /api/events                 server-sent events: the state after every step
//   GET  /api/picture?what=...       a picture of what the packages draw, when a renderer
//                                    is plugged in (ServerOptions::Pictures)
//
// Safe by default: every request carries the token (query "token" or header
// X-Idehost-Token), its Host names the bound address (or localhost) with the port, its
// Origin, when sent, is the server's own; bodies are limited and validated. The session
// is driven only from the thread that calls Run: request handlers run on the server's
// connection threads and hand their session calls to it. A request has a bounded time to
// arrive, event streams are counted apart from the connections that carry requests, and a
// stop ends every connection's wait.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/design_session.h"

namespace host::web {

struct PalettePage {
  std::string Name;
  std::vector<std::string> Classes;
};

struct Picture {
  std::string ContentType;  // image/png, image/svg+xml
  std::string Data;
};
// what: "inspector", "dropdown", "editor", "form", "palette", ...; params: the rest of the
// query. Runs on the session's thread; none when it has no such picture.
using PictureSource =
    std::function<std::optional<Picture>(session::DesignSession& session, const std::string& what,
                                         const std::map<std::string, std::string>& params)>;

struct ServerOptions {
  std::string Host = "127.0.0.1";
  int Port = 0;                     // 0: a free port
  std::string Token;                // empty: RandomToken()
  std::size_t MaxBody = 64 * 1024;  // larger request bodies get 413
  // From a request's first byte to its last; a slower request is refused and its
  // connection closed.
  std::chrono::milliseconds RequestArrival = std::chrono::seconds(10);
  std::vector<PalettePage> Palette;       // what the page's palette offers
  PictureSource Pictures;                 // none: the page draws with HTML alone
  std::vector<std::string> PictureKinds;  // the kinds of "what" Pictures draws
};

// 128 random bits from /dev/urandom as 32 hex digits. Raises std::runtime_error.
std::string RandomToken();

class DesignServer {
 public:
  DesignServer(session::DesignSession& session, ServerOptions options);
  ~DesignServer();
  DesignServer(const DesignServer&) = delete;
  DesignServer& operator=(const DesignServer&) = delete;

  // Binds and starts listening on a thread of its own; gives the port. Call on the
  // session's thread. Raises std::runtime_error when the address cannot be bound.
  int Start();
  // Runs the requests' session calls on the calling thread until Stop (or stopRequested
  // says so, asked a few times a second); then stops the server.
  void Run(const std::function<bool()>& stopRequested = {});
  // From any thread: makes Run return.
  void Stop();

  const std::string& Token() const noexcept { return FOptions.Token; }
  int Port() const noexcept { return FPort; }
  std::string Url() const;
  std::uint64_t Version() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  ServerOptions FOptions;
  int FPort = 0;
};

}  // namespace host::web
