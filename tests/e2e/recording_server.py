"""A server of the end-to-end tests that records every request that
arrives, byte for byte, and answers with a feed page: plain HTTP, HTTPS with
a certificate of the test's own, or an HTTP proxy that may want Basic
credentials.

  recording_server.py --listen ADDRESS:PORT --log FILE
                      [--tls CERT KEY] [--crl FILE]
                      [--proxy [--credentials USER:PASSWORD]]

Each request is one JSON line in the log: its method, target, header lines
(name and value as sent, in order), body (latin-1, so every byte is kept)
and, for the proxy, whether it carried the right credentials and the
upstream status. A feed server answers every request with a page of three
fresh items and sets the cookies "s=fromreply" and "n=<request number>";
--crl serves that file at /ca.crl instead (a certificate's revocation
list). The proxy forwards absolute-form requests to their server and
opens tunnels for CONNECT (https), answering 407 without the credentials,
keeping the
connection for the request sent again. Prints "listening" once it accepts
connections; every other reply closes its connection.
"""

import argparse
import base64
import json
import os
import socket
import socketserver
import ssl
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "tools", "feed-sim"))
import feed_items  # noqa: E402


class Recorder:
    def __init__(self, path):
        self._file = open(path, "a", encoding="utf-8")
        self._lock = threading.Lock()
        self.count = 0
        self._generator = feed_items.FeedGenerator(
            seed=25, items_per_page=3, repeat_rate=0, nested_id_rate=0)

    def record(self, entry):
        with self._lock:
            self.count += 1
            entry["number"] = self.count
            self._file.write(json.dumps(entry) + "\n")
            self._file.flush()
            return self.count

    def page(self):
        with self._lock:
            items = self._generator.next_page()
        return feed_items.reply_json(items, "1").encode()


def read_request(reader):
    """(request line, [(name, value)], body) or None at the end."""
    line = reader.readline()
    while line in (b"\r\n", b"\n"):
        line = reader.readline()
    if not line:
        return None
    headers = []
    while True:
        header = reader.readline()
        if header in (b"\r\n", b"\n", b""):
            break
        name, _, value = header.decode("latin-1").rstrip("\r\n").partition(":")
        headers.append((name, value.strip()))
    length = 0
    for name, value in headers:
        if name.lower() == "content-length":
            length = int(value)
    # A CONNECT has no body, whatever headers came with it (Wine sends the
    # request's own, Content-Length among them).
    if line.startswith(b"CONNECT "):
        length = 0
    body = reader.read(length) if length else b""
    return line.decode("latin-1").rstrip("\r\n"), headers, body


def reply(status, body, extra=(), close=True):
    head = ["HTTP/1.1 " + status, "Content-Length: %d" % len(body)]
    if close:
        head.append("Connection: close")
    head += list(extra)
    return ("\r\n".join(head) + "\r\n\r\n").encode("latin-1") + body


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        if hasattr(socket, "TCP_QUICKACK"):
            self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
        try:
            request = read_request(self.rfile)
        except (OSError, ValueError):
            return
        if request is None:
            return
        server = self.server
        while server.proxy:
            # A client may send again on the same connection after a 407
            # (Wine does), so the proxy keeps it open until it forwards.
            line, headers, body = request
            method, target, _ = (line.split(" ") + ["", ""])[:3]
            entry = {"method": method, "target": target, "headers": headers,
                     "body": body.decode("latin-1")}
            answer, done = self.proxy(entry, method, target, headers, body)
            self.wfile.write(answer)
            self.wfile.flush()
            if done:
                return
            request = read_request(self.rfile)
            if request is None:
                return
        line, headers, body = request
        method, target, _ = (line.split(" ") + ["", ""])[:3]
        entry = {"method": method, "target": target, "headers": headers,
                 "body": body.decode("latin-1")}
        if server.crl and target == "/ca.crl":
            with open(server.crl, "rb") as f:
                self.wfile.write(reply("200 OK", f.read(), [
                    "Content-Type: application/pkix-crl"]))
            return
        number = server.recorder.record(entry)
        self.wfile.write(reply("200 OK", server.recorder.page(), [
            "Content-Type: application/json;charset=UTF-8",
            "Set-Cookie: s=fromreply; Path=/",
            "Set-Cookie: n=%d; Path=/" % number]))

    def proxy(self, entry, method, target, headers, body):
        server = self.server
        given = dict((n.lower(), v) for n, v in headers).get(
            "proxy-authorization", "")
        entry["authorized"] = (not server.credentials or
                               given == "Basic " + server.credentials)
        if not entry["authorized"]:
            entry["status"] = 407
            server.recorder.record(entry)
            return reply("407 Proxy Authentication Required", b"", [
                'Proxy-Authenticate: Basic realm="test"'], close=False), False
        if method == "CONNECT":
            host, _, port = target.rpartition(":")
            upstream = socket.create_connection((host, int(port)), timeout=10)
            entry["status"] = 200
            server.recorder.record(entry)
            self.wfile.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
            self.wfile.flush()
            self.tunnel(upstream)
            return b"", True
        if not target.startswith("http://"):
            entry["status"] = 501
            server.recorder.record(entry)
            return reply("501 Not Implemented", b""), True
        rest = target[len("http://"):]
        host_port, slash, path = rest.partition("/")
        host, _, port = host_port.partition(":")
        upstream = socket.create_connection((host, int(port or 80)), timeout=10)
        lines = ["%s /%s HTTP/1.1" % (method, path)]
        for name, value in headers:
            if name.lower() not in ("proxy-authorization", "proxy-connection",
                                    "connection"):
                lines.append("%s: %s" % (name, value))
        lines.append("Connection: close")
        upstream.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") +
                         body)
        answer = b""
        while True:
            chunk = upstream.recv(65536)
            if not chunk:
                break
            answer += chunk
        upstream.close()
        entry["status"] = int(answer.split(b" ", 2)[1]) if answer else 0
        server.recorder.record(entry)
        return answer, True


    def tunnel(self, upstream):
        """Relays bytes both ways until either side closes."""
        client = self.request
        client.settimeout(None)
        upstream.settimeout(None)

        def pump(source, sink):
            try:
                while True:
                    data = source.recv(65536)
                    if not data:
                        break
                    sink.sendall(data)
            except OSError:
                pass
            for end in (source, sink):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

        other = threading.Thread(target=pump, args=(upstream, client))
        other.start()
        # What the client sent after CONNECT may already be buffered.
        pending = self.rfile.peek() if hasattr(self.rfile, "peek") else b""
        if pending:
            upstream.sendall(self.rfile.read(len(pending)))
        pump(client, upstream)
        other.join()
        upstream.close()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, arguments):
        super().__init__(address, Handler)
        self.recorder = Recorder(arguments.log)
        self.proxy = arguments.proxy
        self.crl = arguments.crl
        self.credentials = None
        if arguments.credentials:
            self.credentials = base64.b64encode(
                arguments.credentials.encode()).decode()
        self.context = None
        if arguments.tls:
            self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.context.load_cert_chain(*arguments.tls)

    def get_request(self):
        connection, address = super().get_request()
        if self.context:
            connection.settimeout(10)
            connection = self.context.wrap_socket(connection,
                                                  server_side=True)
        return connection, address

    def handle_error(self, request, client_address):
        pass  # a client that gave up, or refused the certificate


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--listen", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--crl")
    parser.add_argument("--proxy", action="store_true")
    parser.add_argument("--credentials")
    arguments = parser.parse_args()
    host, _, port = arguments.listen.rpartition(":")
    server = Server((host, int(port)), arguments)
    print("listening", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
