// Writes the game's Data folder: meshes, bitmaps, logo and music, the same bytes on every run.
//   skarvel_assetgen OUTPUT_DIR [FILE...]   (no FILE: every file of the Data folder)
// The desktop icon, skarvel3d.png, is made only when named.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/gen/Image.h"
#include "assets/gen/Models.h"
#include "assets/gen/Ogg.h"
#include "assets/gen/Songs.h"
#include "assets/gen/Textures.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes beside the target and renames, so a reader never sees half a file.
void Save(const fs::path& dir, const std::string& name, const Bytes& data) {
  // The temporary file sits in the same directory as the target, so the rename at the end swaps
  // the whole file in at once; if the write fails the function throws before renaming, and the old
  // target stays as it was.
  fs::path target = dir / name, temp = dir / (name + ".part");
  {
    // The inner block closes the stream before the rename, so the bytes are flushed to the
    // temporary file first.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) throw std::runtime_error("cannot write " + temp.string());
  }
  // A failed rename throws std::filesystem::filesystem_error, which main catches and turns into
  // exit status 1.
  fs::rename(temp, target);
}

// Maps each data file name to the function that builds its bytes. Built once, on the first call.
// Its keys are also the only names main accepts. Because std::map is ordered, the loop in main
// writes the files in name order.
const std::map<std::string, std::function<Bytes()>>& Makers() {
  using namespace gen;
  static const std::map<std::string, std::function<Bytes()>> makers = {
      {"Chip.x", [] { return Text(MakePlane().EncodeX("Chip")); }},
      {"topf.x", [] { return Text(MakePot().EncodeX("Topf")); }},
      {"top10.x", [] { return Text(MakeTop10Plaque().EncodeX("Top10")); }},
      {"Tex1.bmp", [] { return EncodeBmp(MakeStoneWall()); }},
      {"Tex2.bmp", [] { return EncodeBmp(MakeTechWall()); }},
      {"Tex3.bmp", [] { return EncodeBmp(MakeLavaWall()); }},
      {"Tex4.bmp", [] { return EncodeBmp(MakeHoneycombWall()); }},
      {"Tex5.bmp", [] { return EncodeBmp(MakeLandscape()); }},
      {"Burn.bmp", [] { return EncodeBmp(MakeFireParticle()); }},
      {"1.bmp", [] { return EncodeBmp(MakeLifeIcon()); }},
      {"height.bmp", [] { return EncodeBmp(MakeCopper()); }},
      {"Back.bmp", [] { return EncodeBmp(MakeBackHint()); }},
      {"Tolmarwerk.png", [] { return EncodePng(MakeLogo()); }},
      {"5.ogg", [] { return EncodeOgg(MakeMenuSong(), 0.4f, 0x5E5A0005); }},
      {"4.ogg", [] { return EncodeOgg(MakeFlightSong(), 0.4f, 0x5E5A0004); }},
      {"skarvel3d.png", [] { return EncodePng(MakeIcon()); }},
  };
  return makers;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR [FILE...]\n", argv[0]);
    return 2;
  }
  try {
    fs::path dir = argv[1];
    fs::create_directories(dir);
    std::set<std::string> wanted;
    // Every named file is checked before anything is built, so an unknown name exits with status 2
    // and writes no file. The output directory has already been created by then.
    for (int i = 2; i < argc; ++i) {
      if (!Makers().count(argv[i])) {
        std::fprintf(stderr, "%s: no such data file: %s\n", argv[0], argv[i]);
        return 2;
      }
      wanted.insert(argv[i]);
    }
    // With no names given, every file except the desktop icon is wanted. Once any name is given,
    // only the named files are wanted, which is the only way to get skarvel3d.png.
    auto want = [&](const std::string& name) {
      return wanted.empty() ? name != "skarvel3d.png" : wanted.count(name) > 0;
    };
    // The songs take longest; they run beside everything else.
    std::vector<std::pair<std::string, std::future<Bytes>>> jobs;
    // The songs start first, each on its own thread, while the loop below builds and saves the
    // other files on this thread.
    for (const char* song : {"5.ogg", "4.ogg"})
      if (want(song)) jobs.emplace_back(song, std::async(std::launch::async, Makers().at(song)));
    for (const auto& [name, make] : Makers())
      if (want(name) && name.find(".ogg") == std::string::npos) Save(dir, name, make());
    // get() waits for the song and rethrows any exception from its maker. If an earlier Save
    // throws, the futures from std::async still block in their destructors until the songs finish.
    for (auto& [name, job] : jobs) Save(dir, name, job.get());
  } catch (const std::exception& e) {
    // Status 1 is for failures while generating, kept apart from the usage errors that return 2.
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
