#include "platform/stream.h"

#include <algorithm>
#include <cstring>

namespace platform {

int64_t TStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = GetPosition();
  if (origin == TSeekOrigin::soEnd) base = GetSize();
  SetPosition(base + offset);
  return GetPosition();
}

void TStream::ReadBuffer(void* buffer, size_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EStreamError(WriteFailure());
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  constexpr size_t kChunk = 1 << 16;
  std::vector<uint8_t> chunk(kChunk);
  int64_t copied = 0;
  while (copied < count) {
    size_t want = static_cast<size_t>(std::min<int64_t>(kChunk, count - copied));
    size_t got = source.Read(chunk.data(), want);
    if (got == 0) break;
    WriteBuffer(chunk.data(), got);
    copied += static_cast<int64_t>(got);
  }
  return copied;
}

void TMemoryStream::SetPosition(int64_t position) {
  if (position < 0) throw EStreamError("Invalid stream position");
  position_ = position;
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
  if (count == 0 || position_ >= GetSize()) return 0;
  size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), GetSize() - position_));
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += static_cast<int64_t>(n);
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  size_t end = static_cast<size_t>(position_) + count;
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ = static_cast<int64_t>(end);
  return count;
}

bool TMemoryStream::TruncateHere() {
  SetSize(position_);
  return true;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Invalid stream size");
  data_.resize(static_cast<size_t>(size));
  if (position_ > size) position_ = size;
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void TStreamSlice::SetPosition(int64_t position) {
  if (position < 0) throw EStreamError("Invalid stream position");
  position_ = position;
}

size_t TStreamSlice::Read(void* buffer, size_t count) {
  if (count == 0 || position_ >= length_) return 0;
  size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), length_ - position_));
  base_.SetPosition(offset_ + position_);
  size_t got = base_.Read(buffer, n);
  position_ += static_cast<int64_t>(got);
  return got;
}

void TFileStream::SetPosition(int64_t position) {
  if (position < 0) throw EStreamError("Invalid stream position in \"" + path_ + "\"");
  position_ = position;
}

void TFileStream::DropBuffer() {
  buffer_.clear();
  bufferStart_ = 0;
}

size_t TFileStream::Read(void* out, size_t count) {
  auto* dst = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < count) {
    const int64_t bufferEnd = bufferStart_ + static_cast<int64_t>(buffer_.size());
    if (position_ >= bufferStart_ && position_ < bufferEnd) {
      const size_t n = static_cast<size_t>(
          std::min<int64_t>(static_cast<int64_t>(count - done), bufferEnd - position_));
      std::memcpy(dst + done, buffer_.data() + (position_ - bufferStart_), n);
      done += n;
      position_ += static_cast<int64_t>(n);
      continue;
    }
    // Large reads bypass the buffer; small ones refill it.
    if (count - done >= kLargestReadAhead) {
      const size_t got = ReadAt(dst + done, count - done, position_);
      if (got == 0) break;
      done += got;
      position_ += static_cast<int64_t>(got);
      continue;
    }
    const bool goesOn = !buffer_.empty() && position_ == bufferEnd;
    if (goesOn) readAhead_ = std::min(readAhead_ * 2, kLargestReadAhead);
    const size_t fetch = std::max(readAhead_, count - done);
    buffer_.resize(fetch);
    size_t got = 0;
    try {
      got = ReadAt(buffer_.data(), fetch, position_);
    } catch (const EStreamError&) {
      DropBuffer();
      throw;
    }
    buffer_.resize(got);
    bufferStart_ = position_;
    if (got == 0) break;
  }
  return done;
}

}  // namespace platform
