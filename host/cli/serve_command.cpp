/*
 * Runs a design session behind a web server, from opening the form to shutdown. RunServe starts
 * the session, gives the server its palette and picture sources, announces the address, then stays
 * in Run until a signal sets a flag. The session is declared before the server and so outlives it.
 */
#include "cli/serve_command.h"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/documents.h"
#include "cli/session_start.h"
#include "ide.h"

#include "session/design_session.h"
#include "web/design_server.h"
#include "web/pictures.h"

namespace host::cli {

namespace {

// A signal handler may portably write very little; a volatile sig_atomic_t is allowed, so the
// handler sets this and the serving loop does the rest.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int) {
  gInterrupted = 1;
}

}  // namespace

void RunServe(const ServeCommand& command, Output& out) {
  const std::string form = command.Form;
  StartedSession started(command.Session, form);
  Ide& ide = started.ide();
  session::DesignSession* session = &started.session();
  for (const std::string& note : session->OpeningNotes()) std::cerr << "idehost: " << note << "\n";

  web::ServerOptions options;
  options.Host = command.Host;
  options.Port = command.Port;
  options.Palette = PaletteOf(ide);
  options.Pictures = web::SessionPictures(ide.registries().Palette);
  options.PictureKinds = web::SessionPictureKinds();
  web::DesignServer server(*session, std::move(options));
  // Caught before the address is out: whoever reads it may stop the server at once.
  gInterrupted = 0;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  try {
    server.Start();
  } catch (const std::exception& e) {
    // The default signal actions return before the error leaves, so Ctrl+C ends the process again.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    throw CommandError(e.what());
  }
  if (out.Json()) {
    nlohmann::ordered_json doc = Document("serve");
    doc["url"] = server.Url();
    doc["port"] = server.Port();
    doc["token"] = server.Token();
    doc["file"] = session->File().string();
    out.Document(doc);
  } else {
    out.Text() << "idehost: serving " << session->File().string() << " at " << server.Url()
               << "\n(Ctrl+C stops)\n";
  }
  // Without the flush a reader on a pipe might not see the address while Run blocks.
  out.Text().flush();

  server.Run([] { return gInterrupted != 0; });
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);

  if (session->IsModified())
    std::cerr << "idehost: " << session->File().string()
              << ": the form was modified and not saved; the file is unchanged\n";
}

}  // namespace host::cli
