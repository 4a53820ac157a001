// The program's Windows-style paths on this platform: opening libraries by them, and the table of libraries
// the program opened.
#pragma once
#include <string>
#include <string_view>

// "Data\5.ogg" -> "Data/5.ogg": backslashes become slashes.
std::string PlatformFilePath(std::string_view programPath);
// "Data\I3DEngine.dll" -> "Data/I3DEngine.so": backslashes become slashes, a .dll suffix becomes .so.
std::string PlatformLibraryPath(std::string_view programPath);

// How long an opened library stays: the engine must outlive everything (the process ends with it still
// loaded); the other libraries are closed at shutdown.
enum class LibraryLifetime { UntilShutdown, UntilExit };

// Opens the library relative to the working directory. Returns 0 (null) when it cannot be loaded.
void* OpenLibrary(std::string_view programPath, LibraryLifetime lifetime = LibraryLifetime::UntilShutdown);
void* LibraryEntryPoint(void* library, const char* name);
// The last loader error, for messages.
std::string LibraryError();
// Closes every library opened until shutdown, newest first.
void CloseAllLibraries();
