#include <mutex>

#include "platform/wide_win32.h"
#include "platform/window_title.h"

#include <shobjidl.h>

namespace platform {
namespace {

// Longest title the console keeps, with its terminating zero.
constexpr DWORD kTitleChars = 32768;
constexpr ULONGLONG kWholeBar = 100;

HANDLE Out() { return ::GetStdHandle(STD_OUTPUT_HANDLE); }

bool OutIsConsole() {
  DWORD mode;
  return ::GetConsoleMode(Out(), &mode) != 0;
}

std::wstring ConsoleTitle() {
  std::wstring title(kTitleChars, L'\0');
  const DWORD n = ::GetConsoleTitleW(title.data(), kTitleChars);
  title.resize(n < kTitleChars ? n : 0);
  return title;
}

bool InWindowsTerminal() {
  wchar_t value[2];
  return ::GetEnvironmentVariableW(L"WT_SESSION", value, 2) > 0;
}

// Virtual-terminal output is switched on for this one write and set back, so
// the rest of the program's text meets the console as it was; a console that
// refuses the mode (a classic one) gets nothing.
void WriteTerminalSequence(const std::string& sequence) {
  HANDLE out = Out();
  DWORD mode;
  if (!::GetConsoleMode(out, &mode)) return;
  const bool had = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  if (!had && !::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return;
  const std::wstring wide = Widen(sequence);
  DWORD put = 0;
  ::WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &put, nullptr);
  if (!had) ::SetConsoleMode(out, mode);
}

// The taskbar button of the console window, through COM on the calling
// thread; does nothing when COM, the taskbar list or the window is missing.
class TTaskbar {
 public:
  explicit TTaskbar(HWND window) : FWindow(window) {
    if (FWindow == nullptr) return;
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    FComStarted = SUCCEEDED(init);  // S_FALSE too: every success is balanced
    if (FAILED(init) && init != RPC_E_CHANGED_MODE) return;
    void* list = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ITaskbarList3, &list)))
      return;
    FList = static_cast<ITaskbarList3*>(list);
    if (FAILED(FList->HrInit())) Release();
  }
  ~TTaskbar() {
    Release();
    if (FComStarted) ::CoUninitialize();
  }
  TTaskbar(const TTaskbar&) = delete;
  TTaskbar& operator=(const TTaskbar&) = delete;

  void Show(int percent) {
    if (FList == nullptr) return;
    FList->SetProgressState(FWindow, TBPF_NORMAL);
    FList->SetProgressValue(FWindow, static_cast<ULONGLONG>(percent), kWholeBar);
  }
  void Remove() {
    if (FList != nullptr) FList->SetProgressState(FWindow, TBPF_NOPROGRESS);
  }

 private:
  void Release() {
    if (FList != nullptr) FList->Release();
    FList = nullptr;
  }
  HWND FWindow;
  bool FComStarted = false;
  ITaskbarList3* FList = nullptr;
};

// What the console control handler, on a thread of its own, needs to take
// the window back; the lock keeps it and the main thread apart.
struct TShown {
  std::mutex lock;
  bool showing = false;
  std::wstring oldTitle;
  HWND window = nullptr;
  bool terminalProgress = false;
};

TShown& Shown() {
  static TShown shown;
  return shown;
}

// Called with the lock held.
void TakeBack(TShown& s, TTaskbar& taskbar) {
  if (!s.showing) return;
  s.showing = false;
  ::SetConsoleTitleW(s.oldTitle.c_str());
  taskbar.Remove();
  if (s.terminalProgress) WriteTerminalSequence(kProgressRemoved);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (EndsTheProcess(event)) {
    TShown& s = Shown();
    std::lock_guard<std::mutex> guard(s.lock);
    // The main thread's taskbar object belongs to its apartment.
    TTaskbar taskbar(s.showing ? s.window : nullptr);
    TakeBack(s, taskbar);
  }
  return FALSE;  // the other handlers and the system's end follow
}

}  // namespace

struct TRunProgress::TState {
  bool active = false;
  std::unique_ptr<TTaskbar> taskbar;
  std::string title;  // what the window shows now
  int percent = -1;
};

TRunProgress::TRunProgress() : FState(new TState) {
  if (!OutIsConsole()) return;
  TShown& s = Shown();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.showing) return;  // another one shows progress
    s.showing = true;
    s.oldTitle = ConsoleTitle();
    s.window = ::GetConsoleWindow();
    s.terminalProgress = InWindowsTerminal();
  }
  FState->active = true;
  FState->taskbar.reset(new TTaskbar(s.window));
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// The title is back before the handler goes: a Ctrl+C at that moment finds
// one or the other.
TRunProgress::~TRunProgress() {
  if (!FState->active) return;
  {
    TShown& s = Shown();
    std::lock_guard<std::mutex> guard(s.lock);
    TakeBack(s, *FState->taskbar);
  }
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

void TRunProgress::Show(const std::string& title, int percent) {
  if (!FState->active) return;
  TShown& s = Shown();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.showing) return;  // taken back by the control handler
  const std::string plain = PlainTitle(title);
  if (plain != FState->title) ::SetConsoleTitleW(Widen(plain).c_str());
  const int clamped = ClampPercent(percent);
  if (clamped != FState->percent) {
    FState->taskbar->Show(clamped);
    if (s.terminalProgress) WriteTerminalSequence(ProgressSequence(clamped));
  }
  FState->title = plain;
  FState->percent = clamped;
}

// A console control handler stands for the signals here.
void RestoreRunProgressOnSignal() {}
// A Windows console has no job control.
void SuspendRunProgressOnStop() {}
void ResumeRunProgressAfterStop() {}

}  // namespace platform
