// A stream in memory that counts what is read of it: for tests of how few
// reads a reader makes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/stream.h"

namespace testhelpers {

class TCountingStream : public platform::TStream {
 public:
  explicit TCountingStream(std::vector<uint8_t> bytes) : FBase(std::move(bytes)) {}
  int64_t GetPosition() const override { return FBase.GetPosition(); }
  void SetPosition(int64_t position) override { FBase.SetPosition(position); }
  int64_t GetSize() const override { return FBase.GetSize(); }
  size_t Read(void* buffer, size_t count) override {
    const size_t got = FBase.Read(buffer, count);
    Bytes += got;
    ++Reads;
    return got;
  }
  size_t Write(const void*, size_t) override { return 0; }

  size_t Bytes = 0;
  int Reads = 0;

 private:
  platform::TMemoryStream FBase;
};

}  // namespace testhelpers
