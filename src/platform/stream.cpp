/*
 * Implements exact-count transfers over the virtual stream calls, plus the memory, slice,
 * block-cached and buffered file reads. Each stream keeps its own position, which SetPosition only
 * records; the bytes are looked up when a read or write comes. The slice and the block cache
 * borrow their base stream, which must outlive them, and they move its position before reading it,
 * so the base's own position is not preserved. File reads go through ReadAt with an explicit
 * offset, and the buffer must be dropped whenever the file's contents change.
 */
#include "platform/stream.h"

#include <algorithm>
#include <cstring>

namespace platform {

// From the end of a 1000-byte stream, offset -128 lands on 872. A target before the start is left
// to SetPosition to refuse.
int64_t TStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = GetPosition();
  if (origin == TSeekOrigin::soEnd) base = GetSize();
  SetPosition(base + offset);
  return GetPosition();
}

// One Read must deliver everything. After a short one the position has already moved past the
// bytes that did arrive.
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
    // The last round asks only for the remainder, so `source` is never read past `count`.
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
  FPosition = position;
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
  if (count == 0 || FPosition >= GetSize()) return 0;
  size_t n =
      static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), GetSize() - FPosition));
  std::memcpy(buffer, FData.data() + FPosition, n);
  FPosition += static_cast<int64_t>(n);
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  size_t end = static_cast<size_t>(FPosition) + count;
  // Only ever grows, so overwriting the middle keeps the tail. Writing 2 bytes at position 10 of a
  // 4-byte stream makes it 12 long, with zeros in bytes 4 to 9.
  if (end > FData.size()) FData.resize(end);
  std::memcpy(FData.data() + FPosition, buffer, count);
  FPosition = static_cast<int64_t>(end);
  return count;
}

bool TMemoryStream::TruncateHere() {
  SetSize(FPosition);
  return true;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Invalid stream size");
  FData.resize(static_cast<size_t>(size));
  if (FPosition > size) FPosition = size;
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

void TStreamSlice::SetPosition(int64_t position) {
  if (position < 0) throw EStreamError("Invalid stream position");
  FPosition = position;
}

size_t TStreamSlice::Read(void* buffer, size_t count) {
  if (count == 0 || FPosition >= FLength) return 0;
  size_t n =
      static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), FLength - FPosition));
  // Set before every read, since other users of the base may have moved it.
  FBase.SetPosition(FOffset + FPosition);
  size_t got = FBase.Read(buffer, n);
  FPosition += static_cast<int64_t>(got);
  return got;
}

TBlockCache::TBlockCache(TStream& base, size_t blockSize, size_t blocks)
    : FBase(base),
      FBlockSize(std::max<size_t>(blockSize, 1)),
      FNextSize(FBlockSize),
      FSize(base.GetSize()) {
  // The capacity doubles as the limit on blocks: BlockAt adds blocks up to it and then reuses
  // them.
  FBlocks.reserve(std::max<size_t>(blocks, 1));
}

void TBlockCache::SetPosition(int64_t position) {
  if (position < 0) throw EStreamError("Invalid stream position");
  FPosition = position;
}

const TBlockCache::TBlock* TBlockCache::BlockAt(int64_t position) {
  if (position >= FSize) return nullptr;
  for (TBlock& block : FBlocks) {
    if (position >= block.start &&
        position < block.start + static_cast<int64_t>(block.bytes.size())) {
      block.used = ++FClock;
      return &block;
    }
  }
  // With 4096-byte blocks, reads running on from 0 fetch 4096, then 8192, then 16384 bytes; a jump
  // elsewhere falls back to 4096.
  const bool goesOn = position == FNextStart;
  const auto size = static_cast<int64_t>(
      goesOn ? std::min(FNextSize * 2, std::max(FBlockSize, TFileStream::kLargestReadAhead))
             : FBlockSize);
  // In a 100000-byte stream a jump to 99000 fetches from 95904, so the block ends exactly at the
  // end.
  const int64_t start =
      goesOn || position + size <= FSize ? position : std::max<int64_t>(0, FSize - size);
  if (FBlocks.size() < FBlocks.capacity()) {
    FBlocks.emplace_back();
  }
  // A block just added has `used` 0, below any filled one, so it is picked first; otherwise the
  // least recently used block is overwritten.
  TBlock& block =
      *std::min_element(FBlocks.begin(), FBlocks.end(),
                        [](const TBlock& a, const TBlock& b) { return a.used < b.used; });
  block.start = start;
  block.bytes.resize(static_cast<size_t>(std::min(size, FSize - start)));
  FBase.SetPosition(start);
  block.bytes.resize(FBase.Read(block.bytes.data(), block.bytes.size()));
  block.used = ++FClock;
  FNextSize = static_cast<size_t>(size);
  FNextStart = start + static_cast<int64_t>(block.bytes.size());
  // A short read may stop before `position`; nullptr then ends the caller's loop.
  const bool holds = position < start + static_cast<int64_t>(block.bytes.size());
  return holds ? &block : nullptr;
}

size_t TBlockCache::Read(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  if (count >= FBlockSize) {
    FBase.SetPosition(FPosition);
    const size_t got = FBase.Read(out, count);
    FPosition += static_cast<int64_t>(got);
    return got;
  }
  size_t done = 0;
  while (done < count) {
    const TBlock* block = BlockAt(FPosition);
    if (block == nullptr) break;
    const size_t from = static_cast<size_t>(FPosition - block->start);
    const size_t n = std::min(count - done, block->bytes.size() - from);
    std::memcpy(out + done, block->bytes.data() + from, n);
    done += n;
    FPosition += static_cast<int64_t>(n);
  }
  return done;
}

void TFileStream::SetPosition(int64_t position) {
  if (position < 0) throw EStreamError("Invalid stream position in \"" + FPath + "\"");
  FPosition = position;
}

void TFileStream::SetReadAhead(size_t readAhead) {
  FReadAhead = std::clamp<size_t>(readAhead, 1, kLargestReadAhead);
}

// The read-ahead size survives, but an empty buffer never counts as going on, so the next fetch
// does not double it.
void TFileStream::DropBuffer() {
  FBuffer.clear();
  FBufferStart = 0;
}

size_t TFileStream::Read(void* out, size_t count) {
  auto* dst = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < count) {
    const int64_t bufferEnd = FBufferStart + static_cast<int64_t>(FBuffer.size());
    if (FPosition >= FBufferStart && FPosition < bufferEnd) {
      const size_t n = static_cast<size_t>(
          std::min<int64_t>(static_cast<int64_t>(count - done), bufferEnd - FPosition));
      std::memcpy(dst + done, FBuffer.data() + (FPosition - FBufferStart), n);
      done += n;
      FPosition += static_cast<int64_t>(n);
      continue;
    }
    // Large reads bypass the buffer; small ones refill it.
    if (count - done >= kLargestReadAhead) {
      const size_t got = ReadAt(dst + done, count - done, FPosition);
      if (got == 0) break;
      done += got;
      FPosition += static_cast<int64_t>(got);
      continue;
    }
    const bool goesOn = !FBuffer.empty() && FPosition == bufferEnd;
    if (goesOn) FReadAhead = std::min(FReadAhead * 2, kLargestReadAhead);
    // A request larger than the read-ahead is fetched whole: 10000 bytes wanted with 4096 set
    // takes one fetch of 10000.
    const size_t fetch = std::max(FReadAhead, count - done);
    FBuffer.resize(fetch);
    size_t got = 0;
    try {
      got = ReadAt(FBuffer.data(), fetch, FPosition);
    } catch (const EStreamError&) {
      // The buffer was already resized for the fetch and no longer holds the file's bytes, so it
      // must not serve a later read.
      DropBuffer();
      throw;
    }
    FBuffer.resize(got);
    FBufferStart = FPosition;
    if (got == 0) break;
  }
  return done;
}

}  // namespace platform
