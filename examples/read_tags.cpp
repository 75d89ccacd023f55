// Shows the tags and the stream information of an MP3 file:
//   read_tags FILE
#include <rillwerk/rillwerk.h>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: read_tags FILE\n";
    return 2;
  }
  rillwerk::TMP3File file;
  const rillwerk::TAudioError result = file.ReadFromFile(argv[1]);
  // A file without an ID3v2 tag reads fine (Mp3ERR_NoTag); only a file that
  // cannot be opened or read is a failure.
  if (result == rillwerk::FileErr_NoFile || result == rillwerk::FileErr_FileOpenR) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::cout << "title: " << file.Title() << "\n"
            << "artist: " << file.Artist() << "\n"
            << "album: " << file.Album() << "\n"
            << "track: " << file.Track() << "\n"
            << "year: " << file.Year() << "\n"
            << "genre: " << file.Genre() << "\n";
  if (!file.Valid()) {
    std::cout << "audio: none\n";
    return 1;
  }
  std::cout << "bitrate: " << file.Bitrate() << "\n"
            << "samplerate: " << file.Samplerate() << "\n"
            << "channels: " << file.Channels() << "\n"
            << "duration: " << file.Duration() << "\n";
  // The cover where it lies in the tag, its bytes not copied.
  const auto cover = rillwerk::CoverPictureRef(file.ID3v2Tag());
  if (cover)
    std::cout << "cover: " << cover->mime << ", " << cover->size << " bytes\n";
  else
    std::cout << "cover: none\n";
  return 0;
}
