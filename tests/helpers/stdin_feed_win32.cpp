#include "helpers/stdin_feed.h"
#include "platform/wide_win32.h"

namespace testhelpers {

// The console input of this process is read through the standard input
// handle, so swapping that handle is enough.
TStdinFeed::TStdinFeed(const std::string& bytes) {
  HANDLE r = nullptr, w = nullptr;
  if (!::CreatePipe(&r, &w, nullptr, static_cast<DWORD>(bytes.size() + 1))) return;
  platform::THandle read(r), write(w);
  DWORD put = 0;
  if (!::WriteFile(write.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) ||
      put != bytes.size())
    return;
  write.Close();
  HANDLE old = ::GetStdHandle(STD_INPUT_HANDLE);
  if (!::SetStdHandle(STD_INPUT_HANDLE, read.Get())) return;
  read.Release();
  FSaved = reinterpret_cast<std::intptr_t>(old);
  FSwapped = true;
}

TStdinFeed::~TStdinFeed() {
  if (!FSwapped) return;
  HANDLE ours = ::GetStdHandle(STD_INPUT_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(FSaved));
  ::CloseHandle(ours);
}

}  // namespace testhelpers
