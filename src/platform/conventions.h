// What a user of this platform expects of a console program: the switch
// character, the encoder's file name, the folders of the help examples, how
// the command line reaches the program.
#pragma once

#include <string>
#include <vector>

namespace platform {

#ifdef _WIN32
constexpr char kSwitchChar = '/';
// Whether the switch character starts a switch anywhere in an argument
// ("c:/Musik" is c: and /Musik) or only at its start ("Hörspiele-Neu").
constexpr bool kSwitchAnywhere = true;
constexpr char kEncoderFileName[] = "ffmpeg.exe";
constexpr char kPlatformName[] = "Windows";
// Input and output folders of the three help examples.
constexpr const char* kHelpExampleFolders[3][2] = {{"c:\\Hörspiele\\", "d:\\HörspieleNeu\\"},
                                                   {"c:\\Hörserien\\", "d:\\HörserienNeu\\"},
                                                   {"c:\\Hörbücher\\", "d:\\HörbücherNeu\\"}};
#else
constexpr char kSwitchChar = '-';
constexpr bool kSwitchAnywhere = false;
constexpr char kEncoderFileName[] = "ffmpeg";
constexpr char kPlatformName[] = "Linux";
constexpr const char* kHelpExampleFolders[3][2] = {
    {"/musik/Hörspiele/", "/sicherung/HörspieleNeu/"},
    {"/musik/Hörserien/", "/sicherung/HörserienNeu/"},
    {"/musik/Hörbücher/", "/sicherung/HörbücherNeu/"}};
#endif

// The program's arguments behind its own name. Windows cuts them from the
// process command line: blanks and control characters separate, a double
// quote switches quoting and is dropped, a backslash is an ordinary
// character, and pairs of quotes at the start of an argument are skipped.
// Elsewhere the shell has cut them already and `argv` is taken as it is.
std::vector<std::string> ProgramArguments(int argc, char** argv);
#ifdef _WIN32
std::vector<std::string> SplitCommandLine(const std::string& line);
#endif

// For its lifetime a drive without a medium gives an error to the caller,
// never a dialog; the mode in force before comes back at exit, however the
// process ends (nothing to do outside Windows).
class TQuietCriticalErrors {
 public:
  TQuietCriticalErrors();
  ~TQuietCriticalErrors();
  TQuietCriticalErrors(const TQuietCriticalErrors&) = delete;
  TQuietCriticalErrors& operator=(const TQuietCriticalErrors&) = delete;
};

}  // namespace platform
