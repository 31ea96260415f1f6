// The whole platform peer layer in one include.
#pragma once

#include "dis/base/peer_adapter_map.h"
#include "dis/base/peer_capture.h"
#include "dis/base/peer_icmp.h"
#include "dis/base/peer_init.h"
#include "dis/base/peer_rawlink.h"
#include "dis/base/peer_tcp.h"
#include "dis/base/peer_types.h"
#include "dis/base/peer_udp.h"
