// One field of the comma-separated texts (port-check text, detection text,
// result log): written as it is, or quoted when it holds a separator.
#pragma once

#include <string>

namespace vela {

// FIELD as it is when it holds no comma, double quote, CR or LF; otherwise in
// double quotes with every inner double quote doubled (RFC 4180).
std::string CsvField(const std::string& field);

}  // namespace vela
