// The device type pictures of the detection page's list: one 36 x 36 picture
// per index of the device type icon table, painted by the program, and the
// strip that holds them side by side at 36 pixels per index.
#pragma once

#include <QPixmap>

#include <vector>

namespace vela {

// Indexes that have a picture of their own, ascending (those of the table).
const std::vector<int>& DeviceIconIndexes();

// The picture of INDEX on a transparent background; an index without a
// picture of its own gives the unknown device's (index 31).
QPixmap DeviceIcon(int index);

// Every index from 0 to the highest one side by side, index I at x = 36 * I;
// the slots without a picture of their own hold the unknown device's.
QPixmap DeviceIconStrip();

}  // namespace vela
