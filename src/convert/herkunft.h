// What a converted copy carries of the input it was made from, so that -F
// keeps an output only while its input is still that file: the input's
// size and a digest of its bytes at a few places spread over it, in a
// private frame of the copy's ID3v2 tag. Another recording differs in
// these even where its time was set back (cp -p, rsync -a, tar) or its
// size is the same, and the digest reads no more than a few pages of the
// input, so the preview stays cheap on large trees.
#pragma once

#include <string>

namespace sondrel {

// The owner of the private frame that holds the mark.
constexpr char kHerkunftEigner[] = "sondrel";

// The mark of `datei` as it is now; empty when it is no plain file or
// cannot be read.
std::string HerkunftVon(const std::string& datei);

// The mark the copy `kopie` carries; empty when it carries none.
std::string HerkunftIn(const std::string& kopie);

// True when `outdatei` carries the mark of `indatei` as it is now.
bool StammtVon(const std::string& outdatei, const std::string& indatei);

}  // namespace sondrel
