#!/usr/bin/env python3
"""A small HTTP/1.1 server for the network tests, on a loopback port chosen
at run time (printed as the first line of standard output).

usage: http_server.py [--tls CERT KEY] [--host HOST] [--unison DIR]

Routes (GET unless said):
  /hello              200 "hello" with a content length
  /chunked            "abc" "defg" "" "hij" as chunks, 30 ms apart
  /zero               "ab\\0cd"
  /close              a body ended by closing the connection
  /redirect?to=URL    302 to URL        /loop  302 to /loop
  /count              how many connections this server accepted
  /silent             never answers
  /big?n=N            N bytes of "x", with a content length
  /status?code=N      status N, body "s"
  /headers            the request line and headers as received
  /truncated          a content length of 100, 10 bytes, then the close
  POST /echo          the request as received (line, headers, body)
  /unison             the cloud-save protocol over files in --unison DIR
"""
import os
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlparse, parse_qs

connections = 0
lock = threading.Lock()
unison_dir = None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        global connections
        with lock:
            connections += 1
        super().setup()

    def log_message(self, *args):
        pass

    def send_body(self, body, status=200, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urlparse(self.path)
        query = parse_qs(url.query)
        path = url.path
        if path == "/hello":
            self.send_body(b"hello")
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for piece in (b"abc", b"defg", b"hij"):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
                time.sleep(0.03)
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/zero":
            self.send_body(b"ab\0cd")
        elif path == "/close":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"until close")
            self.close_connection = True
        elif path == "/redirect":
            self.send_body(b"moved", 302, [("Location", query["to"][0])])
        elif path == "/loop":
            self.send_body(b"", 302, [("Location", "/loop")])
        elif path == "/count":
            with lock:
                self.send_body(str(connections).encode())
        elif path == "/silent":
            time.sleep(3600)
        elif path == "/big":
            n = int(query["n"][0])
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            block = b"x" * 65536
            while n > 0:
                self.wfile.write(block[: min(n, len(block))])
                n -= len(block)
        elif path == "/status":
            self.send_body(b"s", int(query["code"][0]))
        elif path == "/headers":
            self.send_body(self.request_head())
        elif path == "/truncated":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
        elif path == "/unison":
            self.unison_get(query)
        else:
            self.send_body(b"not found", 404)

    def read_body(self):
        length = int(self.headers.get("Content-Length", "0"))
        return self.rfile.read(length)

    def request_head(self):
        lines = [self.requestline] + ["%s: %s" % item for item in self.headers.items()]
        return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")

    def do_POST(self):
        body = self.read_body()
        if self.path.startswith("/unison"):
            self.unison_post(body)
            return
        self.send_body(self.request_head() + body)

    # The cloud-save side: DIR/reply-info, DIR/reply-up hold the replies to
    # give; DIR/server-file the server's copy; DIR/requests a log of queries.
    def unison_log(self, text):
        with open(os.path.join(unison_dir, "requests"), "ab") as log:
            log.write(text + b"\n")

    def unison_get(self, query):
        self.unison_log(self.path.encode())
        mode = query.get("mode", [""])[0]
        if mode == "info":
            with open(os.path.join(unison_dir, "reply-info"), "rb") as f:
                reply = f.read()
            if reply == b"silent":
                time.sleep(3600)
            self.send_body(reply)
        elif mode == "down":
            with open(os.path.join(unison_dir, "server-file"), "rb") as f:
                self.send_body(f.read())
        else:
            self.send_body(b"NG,bad mode")

    def unison_post(self, body):
        self.unison_log(b"POST " + self.headers.get("Content-Type", "").encode())
        with open(os.path.join(unison_dir, "uploaded"), "wb") as f:
            f.write(body)
        with open(os.path.join(unison_dir, "reply-up"), "rb") as f:
            self.send_body(f.read())


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    global unison_dir
    args = sys.argv[1:]
    host = "127.0.0.1"
    tls = None
    while args:
        if args[0] == "--tls":
            tls = (args[1], args[2])
            args = args[3:]
        elif args[0] == "--host":
            host = args[1]
            args = args[2:]
        elif args[0] == "--unison":
            unison_dir = args[1]
            args = args[2:]
        else:
            sys.exit("unknown argument " + args[0])
    Server.address_family = socket.AF_INET6 if ":" in host else socket.AF_INET
    server = Server((host, 0), Handler)
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(tls[0], tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
