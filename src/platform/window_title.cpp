/*
 * Builds the title and progress sequences as strings and writes nothing itself. The title passes
 * through PlainTitle first, so no BEL or ESC in it can end the sequence early or start another.
 */
#include "platform/window_title.h"

#include "platform/unicode.h"

namespace platform {

const char kProgressRemoved[] = "\x1b]9;4;0\x07";
const char kTitlePushed[] = "\x1b[22;0t";
const char kTitlePopped[] = "\x1b[23;0t";
const char kSequenceEnd[] = "\x1b\\";

namespace {
constexpr char kTitleStart[] = "\x1b]0;";
constexpr char kProgressStart[] = "\x1b]9;4;1;";
constexpr char kBell[] = "\x07";
constexpr char32_t kLastC0 = 0x1F;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kLastC1 = 0x9F;
}  // namespace

std::string TitleSequence(const std::string& title) {
  return kTitleStart + PlainTitle(title) + kBell;
}

std::string ProgressSequence(int percent) {
  return kProgressStart + std::to_string(ClampPercent(percent)) + kBell;
}

std::string PlainTitle(const std::string& title) {
  std::string plain;
  size_t i = 0;
  while (i < title.size()) {
    char32_t cp;
    // A failed decode leaves i where it was; without the step of one byte the loop would not end.
    if (!DecodeUtf8(title, i, cp)) {
      ++i;
      continue;
    }
    if (cp > kLastC0 && (cp < kDelete || cp > kLastC1)) AppendUtf8(plain, cp);
  }
  return plain;
}

int ClampPercent(int percent) { return percent < 0 ? 0 : percent > 100 ? 100 : percent; }

}  // namespace platform
