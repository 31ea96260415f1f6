// How a list's columns share its width so that none has to be scrolled to:
// each keeps what its title and texts need when that fits; otherwise the
// narrow ones keep theirs and the wide ones share the rest (their texts are
// then elided, the whole text in a tooltip).
#pragma once

#include <vector>

namespace vela {

// Widths for columns that need WANTED pixels each, within AVAILABLE pixels.
// When everything fits, the room left over goes to column STRETCH (none when
// it is out of range). When it does not, the narrowest columns keep what they
// need and the others share what remains equally; no column gets less than
// MINIMUM, so the sum may then exceed AVAILABLE only when even MINIMUM each
// does not fit.
std::vector<int> FitColumnWidths(const std::vector<int>& wanted, int available, int stretch, int minimum);

}  // namespace vela
