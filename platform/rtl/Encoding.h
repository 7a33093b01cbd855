#pragma once
// Text encodings: the ANSI code page of files without a byte-order mark,
// UTF-8 and UTF-16. Strings inside the program are UTF-8.

#include <string>
#include <string_view>

namespace zq {

enum class TTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The code page of texts without a byte-order mark: 1251 unless the
// environment variable ZQ_ANSI_CODEPAGE or SetAnsiCodePage says otherwise.
int AnsiCodePage();
void SetAnsiCodePage(int CodePage);

// Code page bytes to UTF-8. CodePage 0 means AnsiCodePage().
std::string AnsiToUtf8(std::string_view Bytes, int CodePage = 0);
// UTF-8 to code page bytes; false when a character has no place in the code
// page (Out then holds '?' for it).
bool TryUtf8ToAnsi(std::string_view Utf8, std::string& Out, int CodePage = 0);
std::string Utf8ToAnsi(std::string_view Utf8, int CodePage = 0);

std::string Utf16ToUtf8(std::u16string_view s);
std::u16string Utf8ToUtf16(std::string_view s);

// Decodes the bytes of a text file: a byte-order mark selects UTF-8 or UTF-16
// (LE or BE) and is dropped; otherwise the bytes are read in the ANSI code page.
// WellFormed tells whether a UTF-16 text was whole: an even number of bytes
// and every surrogate paired (damaged units decode as U+FFFD).
std::string DecodeText(std::string_view Bytes, TTextEncoding* Detected = nullptr, bool* WellFormed = nullptr);

// Reads a text file and decodes it as DecodeText does. Where the bytes are the
// text already (UTF-8, ASCII) they are taken over without a copy, and the text
// starts after the first Skip bytes (a UTF-8 mark). Raises EInOutError when
// the file cannot be read or its UTF-16 text is damaged.
std::string ReadTextFile(const std::string& FileName, size_t& Skip, TTextEncoding* Detected = nullptr);

// Encodes UTF-8 text for a file in the given encoding, with the byte-order
// mark for UTF-8 and UTF-16. Ansi raises EEncodingError when a character has
// no place in the code page.
std::string EncodeText(std::string_view Utf8, TTextEncoding Encoding);

bool IsAscii(std::string_view s);

}  // namespace zq
