// The pictures idehost serve draws for its page, through host/render: an inspector row (the
// image-index editor paints its picture beside the value), a property's drop-down with every
// entry drawn by its editor (and where each entry lies in it), a palette page or bitmap, an
// editor window's tool bar picture. The session's windows are reached through
// DesignSession::DrawWindows alone; the palette is the IDE's registry.
#pragma once

#include <string>
#include <vector>

#include "registry/palette.h"
#include "web/design_server.h"

namespace host::web {

// The picture source of ServerOptions::Pictures for a session of an IDE with this palette.
PictureSource SessionPictures(const PaletteRegistry& palette);
// The kinds of "what" it draws.
std::vector<std::string> SessionPictureKinds();

}  // namespace host::web
