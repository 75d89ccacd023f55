/*
 * The encoder is the shell script itself, so paths pass through without translation.
 */
#include "helpers/encoder_standin.h"
#include "helpers/files.h"

namespace testhelpers {

void WriteEncoder(const std::string& path, const std::string& body) { WriteScript(path, body); }

std::string ScriptPath(const std::string& path) { return path; }

}  // namespace testhelpers
