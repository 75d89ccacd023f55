// Word operations: a word is a maximal run of characters none of which is in
// the separator set. Characters are Unicode code points of the UTF-8 text.
#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

// Number of words of `text`.
int32_t ZaehleWorte(const std::string& text, const std::string& trenner);
// Word `n` (counted from 1) of `text`; empty when there are fewer words.
std::string HoleWort(const std::string& text, int32_t n, const std::string& trenner);

}  // namespace sondrel
