// The pictures idehost serve draws for its page, through host/render: an inspector row (the
// image-index editor paints its picture beside the value) and where its value cell lies, a
// property's drop-down with every entry drawn by its editor (and where its list and each
// entry lie in it), a palette page or bitmap (the packages' and the IDE's own standard
// components'), an editor window's tool bar picture, the form under design. The session's
// windows are reached through DesignSession::DrawWindows alone; the palette is the IDE's
// registry beside session::StandardComponents().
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
