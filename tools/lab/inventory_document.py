#!/usr/bin/python3
"""Writes the device-data-list document (version 2) a complete survey of a
household lab would send, from the lab's inventory: every LAN device with the
facts its protocols reveal (DHCP options 12, 60, 55 and 57, NetBIOS and SMB,
SNMP, UPnP, HTTP, banners, open ports, mDNS host, instances and the TXT keys
that name a model or maker, WS-Discovery types and metadata), its children in
the order the survey writes them.
With --types it prints, instead, "MAC TYPE" for every device whose expected
type the inventory names. Measures the device server's rules on a household
(vela-device-server --explain=DOCUMENT) without a survey run.

  inventory_document.py INVENTORY [--types]
"""
import sys
from xml.sax.saxutils import escape, quoteattr

SAMBA_SERVER_TYPE = 0x849A03  # what nmbd announces: workstation, server, unix, nt, ...
SKIP = {"lab", "pc", "service"}


def read_inventory(path):
    facts, order = {}, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            parts = line.rstrip("\n").split(" ", 2)
            node, key = parts[0], parts[1]
            value = parts[2] if len(parts) > 2 else ""
            if node not in facts:
                facts[node] = {}
                order.append(node)
            facts[node][key] = value
    return facts, order


def element(tag, text):
    return "<%s>%s</%s>" % (tag, escape(text), tag)


# TXT keys a survey keeps: those that name a model or a maker.
MODEL_KEYS = {"md", "model", "ty", "usb_mfg", "usb_mdl", "fn", "manufacturer", "product", "mfg", "mdl", "vendor",
              "am", "modelname", "rpmd"}
DHCP_KEYS = ("dhcp_hostname", "dhcp_vendor_class", "dhcp_param_list", "dhcp_interval")


def dhcp(f):
    """Options 12 and 60 (empty when the client sends none), then 55 and 57 when sent."""
    options = ['<option number="12">%s</option>' % escape(f.get("dhcp_hostname", "")),
               '<option number="60">%s</option>' % escape(f.get("dhcp_vendor_class", ""))]
    for number, key in (("55", "dhcp_param_list"), ("57", "dhcp_max_size")):
        if f.get(key):
            options.append('<option number="%s">%s</option>' % (number, escape(f[key])))
    return '<dhcp><options type="array">%s</options></dhcp>' % "".join(options)


def mdns(f):
    """The host name, one service per instance (AirPlay's RAOP instance named
    "MAC@name"), and the TXT pairs that name a model or maker."""
    services = []
    for t in f["mdns_services"].split():
        name = f.get("mdns_name", "")
        if t == "_raop._tcp":
            name = f["mac"].replace(":", "").upper() + "@" + name
        services.append("<service type=%s name=%s/>" % (quoteattr(t), quoteattr(name)))
    pairs = [kv.partition("=") for kv in f.get("mdns_txt", "").split("|") if kv]
    if f.get("mdns_model") and "_device-info._tcp" in f["mdns_services"].split():
        pairs.append(("model", "=", f["mdns_model"]))  # the TXT of _device-info._tcp
    txt, seen = [], set()
    for k, _, v in pairs:
        if k.lower() in MODEL_KEYS and (k, v) not in seen:
            seen.add((k, v))
            txt.append("<txt key=%s>%s</txt>" % (quoteattr(k), escape(v)))
    out = [element("hostname", f["mdns_host"] + ".local")] if f.get("mdns_host") else []
    out.append('<services type="array">%s</services>' % "".join(services))
    if txt:
        out.append('<txts type="array">%s</txts>' % "".join(txt))
    return "<mdns>%s</mdns>" % "".join(out)


def wsd(f):
    """The types of its ProbeMatches and the metadata the lab's wsdd offers."""
    out = [element("types", f["wsd_types"])]
    host = f.get("llmnr_name") or f.get("dhcp_hostname", "")
    if host:
        fields = (("FriendlyName", "WSD Device " + host), ("Manufacturer", "wsdd"), ("ModelName", "wsdd"),
                  ("Computer", "%s/Workgroup:%s" % (host, f.get("workgroup", "WORKGROUP"))))
        out.append('<elements type="array">%s</elements>'
                   % "".join("<element name=%s>%s</element>" % (quoteattr(k), escape(v)) for k, v in fields))
    return "<wsd>%s</wsd>" % "".join(out)


def entry(node, f):
    """One entry with its children in the order a survey writes them."""
    ip = f.get("ip") or f.get("ip6", "")
    out = ["<entry ip=%s mac=%s>" % (quoteattr(ip), quoteattr(f["mac"]))]
    if any(f.get(k) for k in DHCP_KEYS):
        out.append(dhcp(f))
    if f.get("netbios_name"):
        out.append("<nbns>%s%s</nbns>" % (element("hostname", f["netbios_name"]), element("workgroup", f.get("workgroup", ""))))
    ports = [p for p in f.get("open_tcp", "").split() if p]
    if ports:
        out.append('<portscan><unbinded_ports type="array">%s</unbinded_ports></portscan>'
                   % "".join(element("port", p) for p in ports))
    if f.get("netbios_name"):
        major, _, minor = f.get("os_version", "6.1").partition(".")
        out.append("<smb>%s<platform><majorver>%s</majorver><minorver>%s</minorver><servertype>%d</servertype></platform></smb>"
                   % (element("hostname", f["netbios_name"]), major, minor, SAMBA_SERVER_TYPE))
    snmp = []
    for oid, key, kind in (("1.3.6.1.2.1.1.1.0", "snmp_sysDescr", "STRING"), ("1.3.6.1.2.1.1.2.0", "snmp_sysObjectID", "OID"),
                           ("1.3.6.1.2.1.1.5.0", "snmp_sysName", "STRING"),
                           ("1.3.6.1.2.1.25.3.2.1.3.1", "snmp_hrDeviceDescr", "STRING"),
                           ("1.3.6.1.2.1.43.5.1.1.16.1", "snmp_prtGeneralPrinterName", "STRING")):
        if f.get(key):
            value = f[key] if kind == "OID" else '"%s"' % f[key]
            snmp.append('<object oid=".%s">%s: %s</object>' % (oid, kind, escape(value)))
    if snmp:
        out.append('<snmp><objects type="array">%s</objects></snmp>' % "".join(snmp))
    upnp = [(k[5:], v) for k, v in f.items()
            if k.startswith("upnp_") and k[5:] in ("deviceType", "friendlyName", "manufacturer", "modelName", "modelNumber")]
    if upnp:
        out.append('<upnp><elements type="array">%s</elements></upnp>'
                   % "".join('<element name=%s>%s</element>' % (quoteattr(k), escape(v)) for k, v in upnp))
    banner = [f[k] for k in ("telnet_banner", "telnet_banner_line2", "telnet_prompt") if f.get(k)]
    if banner:
        out.append("<telnet><banners>%s</banners></telnet>" % "".join(element("banner", b) for b in banner))
    if f.get("ssh_banner_prefix"):
        out.append("<ssh><banners>%s</banners></ssh>" % element("banner", f["ssh_banner_prefix"] + "_2022.83"))
    if f.get("ftp_banner"):
        out.append("<ftp>%s</ftp>" % element("banner", f["ftp_banner"]))
    http = []
    if f.get("http_realm"):
        http.append('<headers type="array"><header name="WWW-Authenticate">Basic realm=%s</header></headers>'
                    % escape('"%s"' % f["http_realm"]))
    if f.get("http_title"):
        http.append('<bodies type="array"><body name="title">%s</body></bodies>' % escape(f["http_title"]))
    if http:
        out.append("<http>%s</http>" % "".join(http))
    if f.get("mdns_services"):
        out.append(mdns(f))
    if f.get("wsd_types"):
        out.append(wsd(f))
    out.append("</entry>")
    return "".join(out)


def main():
    facts, order = read_inventory(sys.argv[1])
    nodes = [n for n in order if n not in SKIP and "mac" in facts[n]]
    if "--types" in sys.argv[2:]:
        for n in nodes:
            if facts[n].get("type"):
                print(facts[n]["mac"], facts[n]["type"], n)
        return
    print('<?xml version="1.0" encoding="UTF-8"?>')
    print('<device-data-list version="2"><nwinfo nwaddr="192.168.77.0" prefix="24"/><entries>')
    for n in nodes:
        print(entry(n, facts[n]))
    print("</entries></device-data-list>")


if __name__ == "__main__":
    main()
