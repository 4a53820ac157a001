// The online top-ten table, reached through the ITop10 library by entry-point name at each call.
// Without the library, or without an entry point, a call does nothing: integers are 0 and texts "".
#pragma once
#include <cstdint>
#include <string>

// Set at start-up; read by the game end and the top-ten screen.
extern void* Top10Library;
extern std::string Top10ServiceText1;  // the table's address
extern std::string Top10ServiceText2;  // the address that takes new entries
extern std::string Top10ServiceText3;  // the client's signing key

int32_t ITop10_DownloadInternet(const std::string& url);
std::string ITop10_GetName(int32_t row);
int32_t ITop10_GetPoints(int32_t row);
int32_t ITop10_AddEntry(const std::string& name, int32_t points);
int32_t ITop10_UploadInternet(const std::string& text1, const std::string& text2, const std::string& text3);
std::string ITop10_UploadResult();
// Hands the flight's record (binary) to the library, which sends it with the entries added after it.
// A library without this entry point takes entries as before.
int32_t ITop10_AttachFlight(const std::string& flightRecord);
