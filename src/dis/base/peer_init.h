// Process-wide start-up and shutdown of the libraries the Discovery engines use
// (libxml2, the log, Net-SNMP, libcurl) and of the adapter map.
#pragma once

// In order: libxml2 parser set-up, the log, the socket layer, the Net-SNMP MIB
// directory "./kexis_package/redist/etc/mibs", Net-SNMP as "dis" with numeric OID
// output, hexadecimal strings and unlimited hex length, libcurl globals, the adapter
// map. Everything already started is undone on failure. True on success.
bool kexInitializePeer();

// Reverse of kexInitializePeer: ICU, libxml2, Net-SNMP, OpenSSL, libcurl, the
// adapter map, the log. Call once, after every engine is gone.
void kexFinalizePeer();
