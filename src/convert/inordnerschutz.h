// The input tree is only read: no output, temporary, folder or clean-up of
// a run may land in it. Where a path lands is told by the folder it really
// reaches, by identity (links followed, a bind mount seen as the folder it
// shows), not by the letters of the path.
#pragma once

#include <string>

namespace sondrel {

// True when the folder `ordner` (ending in the delimiter; when it does not
// exist yet, its nearest existing folder decides) is Inordner or lies
// below it, or is one of the folders the walk entered (Inordnerbaum) or
// lies below one of them.
bool LandetImInordner(const std::string& ordner);

// True when writing into the existing file `datei` would change a file of
// the input tree: it lies there, reached through a link, or it is another
// name (a hard link) of a file there.
bool IstDateiDesInordners(const std::string& datei);

}  // namespace sondrel
