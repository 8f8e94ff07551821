// What `idehost design` and `idehost serve` do before their own work: start the IDE, load
// both design packages, and open the form file in a design session.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "ide.h"
#include "session/design_session.h"
#include "web/design_server.h"

namespace host::cli {

// An IDE with the design packages loaded and the form file open in a designer. The
// session closes before the IDE ends.
class StartedSession {
 public:
  // Raises CommandError naming the package whose Register failed, or the form file (the
  // reader's errors name its line and column).
  StartedSession(const SessionOptions& options, const std::string& form);
  ~StartedSession();
  StartedSession(const StartedSession&) = delete;
  StartedSession& operator=(const StartedSession&) = delete;

  Ide& ide() noexcept { return *FIde; }
  session::DesignSession& session() noexcept { return *FSession; }

 private:
  std::unique_ptr<Ide> FIde;
  std::unique_ptr<session::DesignSession> FSession;
};

// Every component a session drops: the IDE's own on their pages, then the packages'.
std::vector<web::PalettePage> PaletteOf(Ide& ide);

}  // namespace host::cli
