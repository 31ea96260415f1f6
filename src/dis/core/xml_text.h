// DisXmlText: makes device bytes safe as XML 1.0 character data in a UTF-8
// document. Valid UTF-8 made of XML characters passes unchanged; every ill-formed
// sequence and every character XML 1.0 forbids becomes U+FFFD.
#pragma once

#include <cstdint>

#include "dis/base/tstring.h"

// Length of the longest prefix of `bytes` that is well-formed UTF-8 (no overlong
// forms, no surrogates, nothing above U+10FFFF).
int32_t DisXmlText_Utf8Length(const char* bytes, int32_t length);
// Length of the longest prefix that is well-formed UTF-8 of XML characters only
// (TAB, LF, CR, U+0020..U+D7FF, U+E000..U+FFFD, U+10000..U+10FFFF).
int32_t DisXmlText_CleanLength(const char* bytes, int32_t length);
// New TString holding the bytes with each maximal ill-formed subsequence and
// each forbidden character replaced by U+FFFD; null (logged) when memory is short.
TString* DisXmlText_NewSanitized(const char* bytes, int32_t length);
