// The six entry points of Data/ITop10.so, looked up by name. Text is Windows-1252; a returned text stays
// valid inside the library until the next call.
#pragma once

#define ITOP10_EXPORT __attribute__((visibility("default")))

extern "C" {
// Fetches the table; non-zero on success. On failure the table is empty.
ITOP10_EXPORT int ITop10_DownloadInternet(const char* url);
// Row 0 is the best; an empty or unknown row gives "" and 0.
ITOP10_EXPORT const char* ITop10_GetName(int row);
ITOP10_EXPORT int ITop10_GetPoints(int row);
// Puts the entry in its place in the table and keeps it for the next upload; 1 when it made the ten.
ITOP10_EXPORT int ITop10_AddEntry(const char* name, int points);
// Sends the kept entries to the entries address, signed with the key; non-zero when the service took them.
// tableUrl is part of the game's call and not needed. Gives up after 4.5 s, like the download.
ITOP10_EXPORT int ITop10_UploadInternet(const char* tableUrl, const char* entriesUrl, const char* key);
// Why the last upload failed, in German for the player.
ITOP10_EXPORT const char* ITop10_UploadResult(void);
// The flight's record (size bytes of binary data), sent and signed with the entries uploaded from now on;
// kept for retries until an upload succeeds. 1 when taken.
ITOP10_EXPORT int ITop10_AttachFlight(const char* data, int size);
}
