// Process-wide start-up and shutdown of the Discovery platform: libxml2, the log,
// Net-SNMP, libcurl and the adapter map.
#include "dis/base/peer_init.h"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <unicode/uclean.h>

#include "dis/base/kex_log.h"
#include "dis/base/peer_adapter_map.h"

namespace {
const char kSnmpAppName[] = "dis";
const char kMibDirectory[] = "./kexis_package/redist/etc/mibs";

bool SetSnmpDefaults() {
  if (netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_OID_OUTPUT_FORMAT,
                         NETSNMP_OID_OUTPUT_NUMERIC) != SNMPERR_SUCCESS) {
    KEX_LOG(KEX_LOG_ERROR, "kexInitializePeer", "netsnmp_ds_set_int(OID_OUTPUT_FORMAT)");
    return false;
  }
  if (netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_STRING_OUTPUT_FORMAT,
                         NETSNMP_STRING_OUTPUT_HEX) != SNMPERR_SUCCESS) {
    KEX_LOG(KEX_LOG_ERROR, "kexInitializePeer", "netsnmp_ds_set_int(STRING_OUTPUT_FORMAT)");
    return false;
  }
  if (netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_HEX_OUTPUT_LENGTH,
                         2147483647) != SNMPERR_SUCCESS) {
    KEX_LOG(KEX_LOG_ERROR, "kexInitializePeer", "netsnmp_ds_set_int(HEX_OUTPUT_LENGTH)");
    return false;
  }
  return true;
}
}  // namespace

bool kexInitializePeer() {
  xmlInitParser();
  if (!KexLog_Open()) {
    xmlCleanupParser();
    return false;
  }
  // BSD sockets need no start-up of their own.
  netsnmp_set_mib_directory(kMibDirectory);
  init_snmp(kSnmpAppName);
  // No SNMP state is saved between runs: the survey needs none, and an unprivileged
  // user may not write Net-SNMP's folder under /var/lib. Set after the start, which
  // must still read /etc/snmp/snmp.conf (its "mibs :" keeps Net-SNMP from loading
  // MIBs and printing each one it cannot find).
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  if (!SetSnmpDefaults()) {
    snmp_shutdown(kSnmpAppName);
    xmlCleanupParser();
    KexLog_Close();
    return false;
  }
  CURLcode cc = curl_global_init(CURL_GLOBAL_ALL);
  if (cc != CURLE_OK) {
    KEX_LOG(KEX_LOG_ERROR, "kexInitializePeer", "curl_global_init:%s", curl_easy_strerror(cc));
    snmp_shutdown(kSnmpAppName);
    xmlCleanupParser();
    KexLog_Close();
    return false;
  }
  if (!kexDeviceMakeAdapterMapPeer()) {
    KEX_LOG(KEX_LOG_ERROR, "kexInitializePeer", "kexDeviceMakeAdapterMapPeer");
    snmp_shutdown(kSnmpAppName);
    curl_global_cleanup();  // OpenSSL 3 cleans up its globals by itself
    xmlCleanupParser();
    KexLog_Close();
    return false;
  }
  return true;
}

void kexFinalizePeer() {
  u_cleanup();
  xmlCleanupParser();
  snmp_shutdown(kSnmpAppName);
  // OpenSSL 3 releases its global state at process exit; an explicit clean-up
  // here would keep a later start-up in the same process from using TLS.
  curl_global_cleanup();
  kexDeviceClearAdapterMapPeer();
  KexLog_Close();
}
