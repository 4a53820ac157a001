// The ITop10 calls against stand-ins that this test program exports under the library's entry-point names.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "src/highscore/Top10Calls.h"

namespace {
int CallCount = 0;
std::string LastArguments;
// One shared result buffer that each text call overwrites.
char NameBuffer[32];
// Prefix for the names; null makes FakeGetName return null.
const char* NextName = "";
}  // namespace

// The program's own calls carry the entry points' names, so the stand-ins get their exported names by label.
#define EXPORTED_AS(name) __asm__(name) __attribute__((visibility("default"), used))
extern "C" {
int32_t FakeDownload(const char*) EXPORTED_AS("ITop10_DownloadInternet");
const char* FakeGetName(int32_t) EXPORTED_AS("ITop10_GetName");
int32_t FakeGetPoints(int32_t) EXPORTED_AS("ITop10_GetPoints");
int32_t FakeAddEntry(const char*, int32_t) EXPORTED_AS("ITop10_AddEntry");
int32_t FakeUpload(const char*, const char*, const char*) EXPORTED_AS("ITop10_UploadInternet");
const char* FakeUploadResult() EXPORTED_AS("ITop10_UploadResult");

// A careless library may write into what it was given.
int32_t FakeDownload(const char* text) {
    ++CallCount;
    LastArguments = text;
    // Overwrites the caller's buffer after recording it, as a careless library might.
    std::memset(const_cast<char*>(text), 'x', std::strlen(text));
    return 7;
}
// Text results live in one buffer that the next call overwrites.
const char* FakeGetName(int32_t row) {
    ++CallCount;
    if (!NextName) return nullptr;
    // Row 0 becomes the prefix followed by "0".
    std::snprintf(NameBuffer, sizeof NameBuffer, "%s%d", NextName, int(row));
    return NameBuffer;
}
int32_t FakeGetPoints(int32_t row) {
    ++CallCount;
    // Row 9 gives 91.
    return 100 - row;
}
int32_t FakeAddEntry(const char* name, int32_t points) {
    ++CallCount;
    LastArguments = std::string(name) + "|" + std::to_string(points);
    return 1;
}
int32_t FakeUpload(const char* a, const char* b, const char* c) {
    ++CallCount;
    LastArguments = std::string(a) + "|" + b + "|" + c;
    return 5;
}
const char* FakeUploadResult() {
    ++CallCount;
    // Shares the name buffer, so a name that was not copied out would be lost here.
    std::snprintf(NameBuffer, sizeof NameBuffer, "%s", "Server voll");
    return NameBuffer;
}
}

namespace {

class Top10Calls : public ::testing::Test {
protected:
    void SetUp() override {
        CallCount = 0;
        NextName = "Zeile ";
        self = dlopen(nullptr, RTLD_NOW);
        Top10Library = self;
    }
    // Clears the global before closing the handle, so no later call can use it.
    void TearDown() override {
        Top10Library = nullptr;
        dlclose(self);
    }
    void* self = nullptr;
};

TEST_F(Top10Calls, ArgumentsAndResultsPassThrough) {
    Top10ServiceText1 = "http://127.0.0.1/top10";
    EXPECT_EQ(ITop10_DownloadInternet(Top10ServiceText1), 7);
    EXPECT_EQ(LastArguments, "http://127.0.0.1/top10");
    EXPECT_EQ(ITop10_GetPoints(9), 91);
    // Bytes above 127 pass through unchanged.
    EXPECT_EQ(ITop10_AddEntry("J\xF6rg \xDF", -3), 1);
    EXPECT_EQ(LastArguments, "J\xF6rg \xDF|-3");
    EXPECT_EQ(ITop10_UploadInternet("a", "b", "c"), 5);
    EXPECT_EQ(LastArguments, "a|b|c");
    EXPECT_EQ(ITop10_UploadResult(), "Server voll");
    EXPECT_EQ(CallCount, 5);
}

TEST_F(Top10Calls, TheCallersTextSurvivesALibraryThatWritesIntoIt) {
    Top10ServiceText1 = "http://127.0.0.1/top10";
    ITop10_DownloadInternet(Top10ServiceText1);
    ITop10_DownloadInternet(Top10ServiceText1);
    // The second call still sees the original text, as each call hands over a fresh copy.
    EXPECT_EQ(LastArguments, "http://127.0.0.1/top10");
    EXPECT_EQ(Top10ServiceText1, "http://127.0.0.1/top10");
}

TEST_F(Top10Calls, TextResultsAreCopiedOutAtOnce) {
    std::string first = ITop10_GetName(0);
    std::string second = ITop10_GetName(1);
    std::string reason = ITop10_UploadResult();
    EXPECT_EQ(first, "Zeile 0");
    // Each name survives the later calls that overwrote the shared buffer.
    EXPECT_EQ(second, "Zeile 1");
    EXPECT_EQ(reason, "Server voll");
    NextName = nullptr;
    // A null text result becomes an empty string.
    EXPECT_EQ(ITop10_GetName(2), "");
}

TEST_F(Top10Calls, WithoutTheLibraryNothingIsCalledAndEverythingFails) {
    // Looked up at every call: the same calls change with the library.
    Top10Library = nullptr;
    EXPECT_EQ(ITop10_DownloadInternet("u"), 0);
    EXPECT_EQ(ITop10_GetName(0), "");
    EXPECT_EQ(ITop10_GetPoints(9), 0);
    EXPECT_EQ(ITop10_AddEntry("n", 5), 0);
    EXPECT_EQ(ITop10_UploadInternet("a", "b", "c"), 0);
    EXPECT_EQ(ITop10_UploadResult(), "");
    EXPECT_EQ(CallCount, 0);

    Top10Library = self;
    EXPECT_EQ(ITop10_GetPoints(9), 91);
    EXPECT_EQ(CallCount, 1);
}

TEST_F(Top10Calls, ALibraryWithoutTheEntryPointsGivesFailures) {
    // libm has none of the ITop10 names, so every lookup fails.
    void* other = dlopen("libm.so.6", RTLD_NOW);
    ASSERT_NE(other, nullptr);
    Top10Library = other;
    EXPECT_EQ(ITop10_DownloadInternet("u"), 0);
    EXPECT_EQ(ITop10_GetName(0), "");
    EXPECT_EQ(ITop10_GetPoints(9), 0);
    EXPECT_EQ(ITop10_AddEntry("n", 5), 0);
    EXPECT_EQ(ITop10_UploadInternet("a", "b", "c"), 0);
    EXPECT_EQ(ITop10_UploadResult(), "");
    EXPECT_EQ(CallCount, 0);
    Top10Library = self;
    dlclose(other);
}

}  // namespace
