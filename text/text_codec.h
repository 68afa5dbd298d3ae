#pragma once
// Text as the machine-read outputs need it, whatever bytes a file name or a line holds: UTF-8
// checked and repaired, JSON strings, percent-encoding, UTF-16 columns and lexical paths. Nothing
// here reads a file or knows a command.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The length of the valid UTF-8 sequence at p (n bytes left), or 0 when the byte there starts
// none: overlong forms, surrogates and values past U+10FFFF are not UTF-8.
size_t Utf8SequenceLength(const uint8_t* p, size_t n);

bool IsUtf8(std::string_view text);

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// A JSON string of the bytes, quotes included; each byte that is not part of valid UTF-8 becomes
// U+FFFD, so the document is always valid whatever a file name holds.
void AppendJsonString(std::string& out, std::string_view text);

// Percent-encodes every byte but the unreserved characters of RFC 3986 and '/'.
std::string PercentEncode(std::string_view path);

// The column in UTF-16 code units of the byte column in the line (both from 1). A byte that is
// not UTF-8 counts as the one U+FFFD a reader shows; past the line's text, one unit a byte.
int64_t Utf16Column(std::string_view lineText, int64_t nByteColumn);

// The path relative to the folder root (absolute, normalized) when it lies inside it, else
// absolute; bInside tells which. An empty root (no working folder) leaves the path normalized.
// Lexical: ".." is folded by name and no link is looked at.
std::string PathFromRoot(std::string_view path, const std::string& root, bool& bInside);

// file as seen from folder, both absolute and normalized: "../sheets/sprite.bmp"; file itself when
// no relative path exists. Lexical, as PathFromRoot.
std::string LexicalRelative(const std::string& file, const std::string& folder);
