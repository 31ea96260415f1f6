#!/usr/bin/python3
"""Sends one WS-Discovery Probe for wsdp:Device and prints each ProbeMatch as
"FROM IP TYPES types ADDRESS endpoint" for two seconds. Lab checks only."""
import socket
import time
import uuid
import xml.etree.ElementTree as ET

NS = {"wsd": "http://schemas.xmlsoap.org/ws/2005/04/discovery",
      "wsa": "http://schemas.xmlsoap.org/ws/2004/08/addressing"}
probe = ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope" '
         'xmlns:wsa="%s" xmlns:wsd="%s" xmlns:wsdp="http://schemas.xmlsoap.org/ws/2006/02/devprof"><soap:Header>'
         "<wsa:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
         "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action>"
         "<wsa:MessageID>urn:uuid:%s</wsa:MessageID></soap:Header><soap:Body><wsd:Probe>"
         "<wsd:Types>wsdp:Device</wsd:Types></wsd:Probe></soap:Body></soap:Envelope>"
         % (NS["wsa"], NS["wsd"], uuid.uuid4()))
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.sendto(probe.encode(), ("239.255.255.250", 3702))
end = time.time() + 2
while time.time() < end:
    s.settimeout(max(0.05, end - time.time()))
    try:
        data, peer = s.recvfrom(65536)
    except socket.timeout:
        break
    for match in ET.fromstring(data).iter("{%s}ProbeMatch" % NS["wsd"]):
        types = match.findtext("wsd:Types", "", NS)
        address = match.findtext("wsa:EndpointReference/wsa:Address", "", NS)
        print("FROM %s TYPES %s ADDRESS %s" % (peer[0], types, address))
