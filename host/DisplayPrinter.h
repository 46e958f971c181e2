#pragma once

#include <string>

namespace tulvaro {
class DisplayObject;
}

namespace tulvaro::host {

// The `show` listing: one object per line, depth-first in stacking order, two spaces of indent
// per level: `NAME CLASS`, then ` frame=F/T playing|stopped` for clips, ` hidden`,
// ` text="..."` for text fields, ` taps=a,b` and ` swipes=a`.
std::string printDisplayTree(const DisplayObject& root);

} // namespace tulvaro::host
