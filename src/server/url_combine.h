// Standard URL combination: a relative reference resolved against a base URL
// (RFC 3986), through libcurl's URL API.
#pragma once

#include <string>

namespace vela {

// Resolves relative against base into *out. False (and *out untouched) when the
// base is not an absolute URL or the result does not form a URL. A base ending in
// "/" gets the reference appended to its path; otherwise the last segment is
// replaced ("http://h/api" + "x/y" -> "http://h/x/y").
bool CombineUrl(const std::string& base, const std::string& relative, std::string* out);

}  // namespace vela
