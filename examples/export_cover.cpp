// Writes the cover picture of an MP3 file to a file of its own:
//   export_cover FILE NAME    (writes NAME.jpg, NAME.png, ... and prints its name)
#include <rillwerk/rillwerk.h>

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: export_cover FILE NAME\n";
    return 2;
  }
  rillwerk::TMP3File file;
  const rillwerk::TAudioError read = file.ReadFromFile(argv[1]);
  if (read == rillwerk::FileErr_NoFile || read == rillwerk::FileErr_FileOpenR) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  const auto cover = rillwerk::CoverPictureRef(file.ID3v2Tag());
  if (!cover) {
    std::cerr << argv[1] << ": no picture\n";
    return 1;
  }
  std::string extension = rillwerk::PictureExtension(cover->mime);
  const std::string name = std::string(argv[2]) + "." + (extension.empty() ? "bin" : extension);
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(cover->data), static_cast<std::streamsize>(cover->size));
  if (!out.flush()) {
    std::cerr << name << ": cannot be written\n";
    return 1;
  }
  std::cout << name << "\n";
  return 0;
}
