// Whole files in and out, for setting up and checking what a test touches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testhelpers {

// `path` written with '/' in the platform's form (on Windows with '\\').
std::string Native(const std::string& path);

// Paths are UTF-8. Empty when the file cannot be read.
std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
// A shell script that the test may run (owner only).
void WriteScript(const std::string& path, const std::string& body);

}  // namespace testhelpers
