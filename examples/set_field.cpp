// Changes one field of an MP3 file's tags and writes them back:
//   set_field FILE title|artist|album|year|track|genre|comment VALUE
#include <rillwerk/rillwerk.h>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: set_field FILE title|artist|album|year|track|genre|comment VALUE\n";
    return 2;
  }
  const std::string field = argv[2], value = argv[3];
  rillwerk::TMP3File file;
  file.SetNewID3v2Version(4);  // a file without an ID3v2 tag gets a version 2.4 one
  const rillwerk::TAudioError read = file.ReadFromFile(argv[1]);
  if (read == rillwerk::FileErr_NoFile || read == rillwerk::FileErr_FileOpenR) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  if (field == "title")
    file.SetTitle(value);
  else if (field == "artist")
    file.SetArtist(value);
  else if (field == "album")
    file.SetAlbum(value);
  else if (field == "year")
    file.SetYear(value);
  else if (field == "track")
    file.SetTrack(value);
  else if (field == "genre")
    file.SetGenre(value);
  else if (field == "comment")
    file.SetComment(value);
  else {
    std::cerr << "unknown field " << field << "\n";
    return 2;
  }
  // The tags the file has are written (both when it has none).
  if (file.WriteToFile(argv[1]) != rillwerk::FileErr_None) {
    std::cerr << argv[1] << ": the tags could not be written\n";
    return 1;
  }
  return 0;
}
