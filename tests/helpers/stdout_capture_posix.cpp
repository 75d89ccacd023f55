#include <gtest/gtest.h>

#include "helpers/stdout_capture.h"

namespace testhelpers {

// GoogleTest's capture reads back the bytes as they are here.
void CaptureStdout() { ::testing::internal::CaptureStdout(); }
std::string CapturedStdout() { return ::testing::internal::GetCapturedStdout(); }

std::string AsRedirected(const std::string& utf8) { return utf8; }

}  // namespace testhelpers
