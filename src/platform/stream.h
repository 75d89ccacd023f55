/// @file
/// Seekable byte streams: the one abstraction the tag and MPEG readers work on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

/// Every failure of a stream (open, read, write, seek) raises this.
class EStreamError : public std::runtime_error {
 public:
  /// The failure `message` says; `denied` and `missing` as Denied and Missing tell.
  explicit EStreamError(const std::string& message, bool denied = false, bool missing = false)
      : std::runtime_error(message), FDenied(denied), FMissing(missing) {}
  /// True when the system refused for lack of permission (a folder that
  /// takes no new file, a file that may not be written).
  bool Denied() const { return FDenied; }
  /// True when a file to open is not there: no such name, a folder on the
  /// way that is none, or a folder under the name.
  bool Missing() const { return FMissing; }

 private:
  bool FDenied;
  bool FMissing;
};

/// Where TStream::Seek counts from.
enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

/// A seekable stream of bytes, what the tags and the MPEG search read and
/// write: a file (TFileStream), memory (TMemoryStream) or a part of another
/// stream (TStreamSlice).
class TStream {
 public:
  virtual ~TStream() = default;

  /// The position in bytes from the start, where the next read or write goes.
  virtual int64_t GetPosition() const = 0;
  /// Moves to `position`; a position behind the end is allowed (a write
  /// there extends the stream), a negative one raises EStreamError.
  virtual void SetPosition(int64_t position) = 0;
  /// The stream's size in bytes.
  virtual int64_t GetSize() const = 0;
  /// Reads up to `count` bytes; returns how many arrived (0 at the end).
  virtual size_t Read(void* buffer, size_t count) = 0;
  /// Writes `count` bytes at the position; returns how many were written.
  virtual size_t Write(const void* buffer, size_t count) = 0;
  /// Ends the stream at its position. False when this kind of stream cannot.
  virtual bool TruncateHere() { return false; }
  /// Why the last Write wrote fewer bytes than asked.
  virtual std::string WriteFailure() const { return "Stream write error"; }

  /// Moves by `offset` from `origin`; returns the new position.
  int64_t Seek(int64_t offset, TSeekOrigin origin);
  /// Reads exactly `count` bytes or raises EStreamError.
  void ReadBuffer(void* buffer, size_t count);
  /// Writes exactly `count` bytes or raises EStreamError.
  void WriteBuffer(const void* buffer, size_t count);
  /// Copies up to `count` bytes from `source`'s position to this stream's
  /// position; returns the number copied (fewer when `source` ends early).
  int64_t CopyFrom(TStream& source, int64_t count);
};

/// A read-only view of another stream for a reader that needs a few bytes at
/// a few places (probing a file): each small read is served from one of the
/// last `blocks` blocks of `blockSize` bytes fetched, and a block that would
/// reach past the end is fetched as the end's block instead, so the tags at
/// the end come in one read. A fetch that goes on where the last one ended
/// fetches twice as much (up to 64 KiB), so a search through a file that
/// holds no audio still costs few reads. Larger reads go to the stream as
/// they are.
class TBlockCache : public TStream {
 public:
  /// Serves the reads of `base` from the last `blocks` blocks of `blockSize` bytes.
  TBlockCache(TStream& base, size_t blockSize, size_t blocks);

  int64_t GetPosition() const override { return FPosition; }
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override { return FSize; }
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void*, size_t) override { return 0; }

 private:
  struct TBlock {
    int64_t start = 0;
    std::vector<uint8_t> bytes;
    uint64_t used = 0;  ///< when it last served a read
  };
  /// The block holding `position`, fetched when none does; nullptr past the end.
  const TBlock* BlockAt(int64_t position);

  TStream& FBase;
  size_t FBlockSize;
  size_t FNextSize;  ///< of the next fetch, when it goes on at FNextStart
  int64_t FNextStart = -1;
  std::vector<TBlock> FBlocks;
  int64_t FSize;
  int64_t FPosition = 0;
  uint64_t FClock = 0;
};

/// A stream held in memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  /// A stream holding `bytes`, positioned at its start.
  explicit TMemoryStream(std::vector<uint8_t> bytes) : FData(std::move(bytes)) {}

  int64_t GetPosition() const override { return FPosition; }
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override { return static_cast<int64_t>(FData.size()); }
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  bool TruncateHere() override;

  /// Cuts the stream to `size` bytes or extends it with zeros.
  void SetSize(int64_t size);
  /// Empties the stream.
  void Clear();
  /// @name Contents
  ///@{
  /// The stream's bytes.
  const std::vector<uint8_t>& Bytes() const { return FData; }
  const uint8_t* Memory() const { return FData.data(); }
  ///@}

 private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

/// A read-only view of `length` bytes of another stream, from `offset` on.
/// Positions are relative to the view; reads never pass its end.
class TStreamSlice : public TStream {
 public:
  /// The bytes of `base` from `offset` on, `length` of them.
  TStreamSlice(TStream& base, int64_t offset, int64_t length)
      : FBase(base), FOffset(offset), FLength(length) {}

  int64_t GetPosition() const override { return FPosition; }
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override { return FLength; }
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void*, size_t) override { return 0; }

 private:
  TStream& FBase;
  int64_t FOffset;
  int64_t FLength;
  int64_t FPosition = 0;
};

/// How TFileStream opens its file.
enum class TFileMode {
  fmOpenRead,       ///< existing file, reading
  fmOpenReadWrite,  ///< existing file, reading and writing
  fmCreate,         ///< new or emptied file, reading and writing
  fmCreateNew,      ///< new file only (exclusive, owner-only): temporary files
  fmOpenOwn,        ///< existing file, reading and writing, only the calling user's own plain
                    ///< file reached through no link (OwnPlainFile, seen on the file opened):
                    ///< a temporary file an earlier run left
};

/// A file on disk. Reads are buffered so that many small reads (the frame
/// search moves through a file in 512-byte windows) cost few system calls.
/// Opening it asks the system twice, once to open and once for what it is
/// (a folder is refused, a pipe or device never waits for a writer) and its
/// size: on a network share each request is a round trip.
class TFileStream : public TStream {
 public:
  /// What a small read fetches from the disk at most.
  static constexpr size_t kLargestReadAhead = 64 * 1024;

  /// A small read fetches `readAhead` bytes at once, and twice as many each
  /// time the reads go on where the last fetch ended (up to the largest).
  /// A reader that seeks about and needs a few bytes at each place (probing a
  /// file) does well with little; the default suits reading straight through.
  TFileStream(const std::string& path, TFileMode mode, size_t readAhead = kLargestReadAhead);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t GetPosition() const override { return FPosition; }
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override;
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  bool TruncateHere() override;
  std::string WriteFailure() const override { return FWriteFailure; }

  /// From now on a small read fetches `readAhead` bytes at once (as the
  /// constructor's).
  void SetReadAhead(size_t readAhead);

  /// Puts everything written so far on the disk, not only in the system's
  /// cache; raises EStreamError when the disk refuses it (full, failing).
  void Flush();
  /// Gives the file these permission bits and, where the system allows it,
  /// this owner and group; false when the owner could not be given (the
  /// set-user and set-group bits are then left off). Raises EStreamError
  /// when the permission bits cannot be set.
  bool SetModeAndOwner(uint32_t mode, uint32_t owner, uint32_t group);

  /// Lets go of the file; whatever is done with the stream afterwards fails.
  /// Windows refuses to replace or remove a file that is still open.
  void Close();

  /// The path the stream was opened with.
  const std::string& FileName() const { return FPath; }

 private:
  void DropBuffer();
  /// Reads at `position` past the buffer: the bytes read, 0 at the end;
  /// raises EStreamError on failure.
  size_t ReadAt(void* buffer, size_t count, int64_t position);

  std::string FPath;
  int FFd = -1;
  int64_t FPosition = 0;
  mutable int64_t FSize = -1;  ///< cached; -1 = unknown
  std::vector<uint8_t> FBuffer;
  int64_t FBufferStart = 0;  ///< file offset of FBuffer[0]
  size_t FReadAhead;
  std::string FWriteFailure = "Stream write error";
};

}  // namespace platform
