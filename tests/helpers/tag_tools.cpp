/*
 * Reads tag values through a Python script that prints one line of hex per expression, decoded
 * back into bytes here, and hashes byte ranges so that two can be compared as numbers.
 */
#include "helpers/tag_tools.h"

#include <sstream>

#include "helpers/tools.h"

namespace testhelpers {

std::vector<std::string> MutagenValues(const std::string& path,
                                       const std::vector<std::string>& expressions) {
  static const char kScript[] = R"(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
for e in sys.argv[2:]:
    v = eval(e, {'t': t})
    if isinstance(v, str):
        v = v.encode('utf-8')
    elif not isinstance(v, bytes):
        v = str(v).encode()
    print(v.hex())
)";
  std::vector<std::string> args{path};
  args.insert(args.end(), expressions.begin(), expressions.end());
  const TToolRun run = RunPython(kScript, args);
  std::vector<std::string> values;
  if (run.status != 0) return values;
  std::istringstream out(run.out);
  std::string line;
  // Hex keeps a value with line breaks in it on one line: "4142" becomes "AB". An empty line still
  // adds an empty value, so positions match the expressions.
  while (std::getline(out, line)) {
    std::string value;
    for (size_t i = 0; i + 1 < line.size(); i += 2)
      value += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    values.push_back(value);
  }
  return values;
}

uint64_t Digest(const uint8_t* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

uint64_t Digest(const std::vector<uint8_t>& bytes, size_t from) {
  // A start past the end hashes nothing; unclamped, the size below would wrap round to a huge
  // number.
  if (from > bytes.size()) from = bytes.size();
  return Digest(bytes.data() + from, bytes.size() - from);
}

}  // namespace testhelpers
