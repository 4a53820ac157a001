// Stands in for the game in the `make play` test: loads Data/ITop10.so from the working directory like the
// game does, enters one score with the game's service texts, and prints the table it then downloads.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "common/top10/ServiceDefaults.h"

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "Probe";
    int points = argc > 2 ? std::atoi(argv[2]) : 60;  // beats the house table of a new service
    void* lib = dlopen("./Data/ITop10.so", RTLD_NOW);
    if (!lib) {
        std::printf("no library: %s\n", dlerror());
        return 1;
    }
    auto download = reinterpret_cast<int (*)(const char*)>(dlsym(lib, "ITop10_DownloadInternet"));
    auto getName = reinterpret_cast<const char* (*)(int)>(dlsym(lib, "ITop10_GetName"));
    auto getPoints = reinterpret_cast<int (*)(int)>(dlsym(lib, "ITop10_GetPoints"));
    auto addEntry = reinterpret_cast<int (*)(const char*, int)>(dlsym(lib, "ITop10_AddEntry"));
    auto upload = reinterpret_cast<int (*)(const char*, const char*, const char*)>(dlsym(lib, "ITop10_UploadInternet"));
    auto result = reinterpret_cast<const char* (*)()>(dlsym(lib, "ITop10_UploadResult"));

    std::printf("download %d\n", download(kTop10TableUrl));
    std::printf("add %d\n", addEntry(name, points));
    int uploaded = upload(kTop10TableUrl, kTop10EntriesUrl, kTop10SigningKey);
    std::printf("upload %d %s\n", uploaded, uploaded ? "" : result());
    std::printf("download %d\n", download(kTop10TableUrl));
    for (int row = 0; row < 10 && (*getName(row) || getPoints(row)); ++row)
        std::printf("row %d %s %d\n", row, getName(row), getPoints(row));
    return 0;
}
