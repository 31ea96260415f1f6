// Whether this process may open live captures itself: it holds CAP_NET_RAW and
// CAP_NET_ADMIN in its effective set (root does; so would a binary given them).
// Without them the capture channel runs through the capture helper, vela-netcap.
#pragma once

bool kexHasCapturePrivilegePeer();
