// Questions about the file system that holds a path: free bytes, block
// size, mount point (the "drive part").
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Free bytes available to the calling user on the file system holding
// `path` (or its nearest existing parent), for root the blocks reserved for
// it included; -1 when the query fails.
int64_t FreeBytes(const std::string& path);
// The file system's block size for `path`'s nearest existing folder; 0 when unknown.
uint32_t ClusterSize(const std::string& path);
// Mount point of the file system holding `path` ("drive part"); "" when unknown.
std::string MountPoint(const std::string& path);
#ifndef _WIN32
// A path as the mount tables (/proc/self/mounts, mountinfo) write it, with
// a blank, a tab, a line feed and a backslash as \ooo: written out.
std::string UnescapeMountField(const std::string& field);
#endif

}  // namespace platform
