// The host a survey runs on: one-shot timers, watched descriptors and closures
// posted to the owning thread (the Discovery library's host interface). The
// CLI serves it with a poll loop, the wizard with Qt's event loop.
#pragma once

#include "dis/base/host_drive.h"
