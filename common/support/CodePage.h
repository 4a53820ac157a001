// Windows-1252 <-> UTF-16, the code page of all program text. The five bytes that Windows-1252 leaves
// undefined map to the code points of the same number, so every byte survives a round trip.
#pragma once
#include <string>
#include <string_view>

char16_t Win1252ToUtf16Char(unsigned char byte);
// Characters outside Windows-1252 become '?'.
unsigned char Utf16ToWin1252Char(char16_t unit);

std::u16string Win1252ToUtf16(std::string_view text);
std::string Utf16ToWin1252(std::u16string_view text);
// Reads up to the terminator; a null pointer gives "".
std::string Utf16ToWin1252(const char16_t* text);

// UTF-8 views for logs, file names on Linux and the service's wire format.
std::string Win1252ToUtf8(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
