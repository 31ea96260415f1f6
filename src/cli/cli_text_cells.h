// Terminal cells of UTF-8 text, for tables and lines that must fit a width:
// East Asian wide characters take two cells, combining marks none. Texts are
// cut and wrapped on character boundaries, never inside one.
#pragma once

#include <string>
#include <vector>

namespace vela {

// The cells TEXT takes on a terminal (broken UTF-8 bytes count one each).
size_t TextCells(const std::string& text);

// TEXT cut to at most WIDTH cells, its last cell "~" when anything was cut.
std::string CutToCells(const std::string& text, size_t width);

// TEXT padded with spaces to WIDTH cells; a longer text gets one space.
std::string PadToCells(const std::string& text, size_t width);

// TEXT in lines of at most WIDTH cells (WIDTH >= 2), broken after the last
// space that fits, else after the last whole character that fits.
std::vector<std::string> WrapToCells(const std::string& text, size_t width);

// The columns of the terminal on FD: its window size, else $COLUMNS; 0 when
// FD is not a terminal.
size_t TerminalColumns(int fd);

}  // namespace vela
