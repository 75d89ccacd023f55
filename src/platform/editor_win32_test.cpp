/*
 * Checks which editor is chosen for a log file, how program and parameters are quoted, and when an
 * open window counts as showing that file. The first two tests build their folders inside a
 * temporary one and pass them in as TEditorPlaces, so the result does not depend on the editors
 * installed. The other two ask the system itself: one runs the real search, the other creates
 * windows and looks for them by title.
 */
#include <gtest/gtest.h>

#include "helpers/temp_folder_win32.h"
#include "platform/editor.h"
#include "platform/files.h"

namespace platform {
namespace {

using testhelpers::TWinTempFolder;
using testhelpers::WriteFileAt;

// A prepared set of places with the editors that a case needs.
struct TEditorCase {
  const char* name;
  // The four flags decide which empty files are written. The folders exist in every case, so the
  // program file must be looked for, not just its folder.
  bool wordpadInProgramFiles;
  bool wordpadOnPath;
  bool notepadInSystemRoot;
  bool notepadOnPath;
  const char* expectedProgram;  // relative to the folder; "" = the file's own program
};

TEST(EditorWin32, ChoosesWordPadThenNotepadThenTheAssociation) {
  const TEditorCase cases[] = {
      {"WordPad under ProgramFiles", true, false, true, false,
       "Programme\\Windows NT\\Accessories\\wordpad.exe"},
      {"WordPad on the path", false, true, true, false, "Werkzeug\\WordPad.exe"},
      {"only Notepad", false, false, true, false, "Win\\System32\\notepad.exe"},
      {"Notepad on the path", false, false, false, true, "Werkzeug\\notepad.exe"},
      {"neither", false, false, false, false, ""},
  };
  for (const TEditorCase& c : cases) {
    TWinTempFolder dir;
    ASSERT_TRUE(ForceDirectories(dir.File("Programme\\Windows NT\\Accessories")));
    ASSERT_TRUE(ForceDirectories(dir.File("Win\\System32")));
    ASSERT_TRUE(ForceDirectories(dir.File("Werkzeug")));
    if (c.wordpadInProgramFiles)
      WriteFileAt(dir.File("Programme\\Windows NT\\Accessories\\wordpad.exe"), "");
    if (c.wordpadOnPath) WriteFileAt(dir.File("Werkzeug\\WordPad.exe"), "");
    if (c.notepadInSystemRoot) WriteFileAt(dir.File("Win\\System32\\notepad.exe"), "");
    if (c.notepadOnPath) WriteFileAt(dir.File("Werkzeug\\notepad.exe"), "");
    TEditorPlaces places;
    places.ProgramFiles = dir.File("Programme");
    places.SystemRoot = dir.File("Win");
    // The search has to get past an empty entry and a folder that does not exist, and must not
    // double the delimiter that already ends the last entry.
    places.PathVariable = ";" + dir.File("leer") + ";" + dir.File("Werkzeug\\");
    const std::string log = dir.File("Mein Lauf\\sondrel.log");
    TEditorCall call = ChooseEditorIn(log, places);
    std::string program = c.expectedProgram;
    if (!program.empty()) {
      program = dir.File(program);
      // Tested on the full path, since the temporary folder's own name may hold a blank too. An
      // empty program stays empty and gets no quotes.
      if (program.find(' ') != std::string::npos) program = "\"" + program + "\"";
    }
    EXPECT_EQ(call.Program, program) << c.name;
    EXPECT_EQ(call.Parameters, "\"" + log + "\"") << c.name;
  }
}

TEST(EditorWin32, RegisteredProgramFolderIsSearchedInItsGermanAndEnglishNames) {
  TWinTempFolder dir;
  ASSERT_TRUE(ForceDirectories(dir.File("PF\\Windows Nt\\Zubehör")));
  ASSERT_TRUE(WriteFileAt(dir.File("PF\\Windows Nt\\Zubehör\\WordPad.exe"), ""));
  TEditorPlaces places;
  // Only this place is set, so WordPad can be found through it alone; its trailing delimiter must
  // not show up twice in the result.
  places.ProgramFilesDir = dir.File("PF\\");
  TEditorCall call = ChooseEditorIn(dir.File("lauf.log"), places);
  EXPECT_EQ(call.Program, "\"" + dir.File("PF\\Windows Nt\\Zubehör\\WordPad.exe") + "\"");
  EXPECT_EQ(call.Parameters, dir.File("lauf.log"));  // no blank: no quotes
}

// Wine's prefix has both editors where Windows keeps them.
TEST(EditorWin32, TheRealSearchFindsWordPad) {
  TWinTempFolder dir;
  ASSERT_TRUE(WriteFileAt(dir.File("sondrel.log"), "x\r\n"));
  TEditorCall call = ChooseEditor(dir.File("sondrel.log"));
  EXPECT_NE(call.Program.find("wordpad.exe"), std::string::npos) << call.Program;
  // This log was never written, and opening it must report failure.
  EXPECT_FALSE(OpenInEditor(dir.File("fehlt.log")));
}

// An editor that already shows a file of that name is found by the title
// WordPad or Notepad gives its window. It makes windows, hence its suite's
// name: it runs on a display of its own.
TEST(EditorWin32Display, AnOpenEditorIsFoundByItsWindowTitle) {
  const struct {
    const wchar_t* title;
    bool found;
  } cases[] = {
      {L"lauf.log - WordPad", true},    {L"lauf.log - Editor", true},
      {L"*lauf.log - Editor", true},    {L"lauf.log - Notizen", false},
      {L"anders.log - WordPad", false},
  };
  for (const auto& c : cases) {
    HWND window = ::CreateWindowExW(0, L"STATIC", c.title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                    nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr) GTEST_SKIP() << "no windows can be made here";
    // Only the file's name is in the titles, so the folder must not matter. A failed check goes on
    // to destroy the window; left open, "lauf.log - WordPad" would also be found in the later
    // cases that expect nothing.
    EXPECT_EQ(ShowInOpenEditor("C:\\L\xC3\xA4ufe\\lauf.log"), c.found) << Narrow(c.title);
    ::DestroyWindow(window);
  }
}

}  // namespace
}  // namespace platform
