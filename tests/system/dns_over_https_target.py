#!/usr/bin/env python3
"""The system bench's DNS server behind the VPN server: DNS over HTTPS (POST /dns-query) on
ADDRESS:443 with CERT and KEY, in the server's own network namespace. It answers NAME's A query
with IPV4, any other query for NAME with no records, and every other name with NXDOMAIN, and
prints one line per query, "PEER NAME TYPE", on standard output. Runs until killed.

  dns_over_https_target.py ADDRESS CERT KEY NAME IPV4
"""

import http.server
import ipaddress
import ssl
import struct
import sys

TYPE_A = 1


def question(message):
    """The first question's name, type and the offset after it."""
    at, labels = 12, []
    while message[at]:
        length = message[at]
        labels.append(message[at + 1 : at + 1 + length].decode("ascii").lower())
        at += 1 + length
    qtype, _ = struct.unpack("!HH", message[at + 1 : at + 5])
    return ".".join(labels), qtype, at + 5


def answer(query, name, address):
    asked, qtype, end = question(query)
    found = asked == name
    records = found and qtype == TYPE_A
    # The query's id, "response, recursion desired and available", NOERROR or NXDOMAIN.
    flags = 0x8180 if found else 0x8183
    header = query[:2] + struct.pack("!HHHHH", flags, 1, 1 if records else 0, 0, 0)
    reply = header + query[12:end]
    if records:
        # A pointer to the question's name, A, IN, a minute, four bytes.
        reply += struct.pack("!HHHIH", 0xC00C, TYPE_A, 1, 60, 4) + ipaddress.IPv4Address(address).packed
    return reply, asked, qtype


def main():
    address, cert, key, name, ipv4 = sys.argv[1:6]
    name = name.lower().rstrip(".")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_POST(self):
            query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            reply, asked, qtype = answer(query, name, ipv4)
            print(self.client_address[0], asked, qtype, flush=True)
            self.send_response(200)
            self.send_header("Content-Type", "application/dns-message")
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer((address, 443), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    context.set_alpn_protocols(["http/1.1"])
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
