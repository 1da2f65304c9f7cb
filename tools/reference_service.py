#!/usr/bin/env python3
"""A small stand-in for the maker's web service and web host, for tests on 127.0.0.1.

It answers what the plug-in relies on:
  POST /api/analytics/usage      the daily usage ping (the answer is ignored by the plug-in)
  POST /v1/feedback              the feedback form: 200 when accepted, 429 when too many arrive,
                                 and a repeated submission id is recognised (200, "duplicate")
  GET  /downloads/tandrel-latest.json   the update feed, from --feed, in the --feed-mode given
  GET  /downloads                the downloads page

It listens on 127.0.0.1 only, prints "PORT <number>" once it is ready, writes every request it
receives as one JSON line to --log, and exits by itself after --idle-exit seconds without a
request or --lifetime seconds in all. Python 3 standard library only.
"""

import argparse
import json
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DOWNLOADS_PAGE = b"""<!doctype html>
<html><head><meta charset="utf-8"><title>Tandrel downloads</title></head>
<body><h1>Tandrel</h1><p>The newest release of the click track plug-in.</p></body></html>
"""

# A slow client may hold a stalled answer at most this long.
STALL_LIMIT_SECONDS = 20.0


class ServiceState:
    def __init__(self, options):
        self.options = options
        self.lock = threading.Lock()
        self.last_activity = time.monotonic()
        self.feedback_ids = set()
        self.feedback_times = []

    def touch(self):
        with self.lock:
            self.last_activity = time.monotonic()

    def log_request(self, record):
        if not self.options.log:
            return
        with self.lock:
            with open(self.options.log, "a", encoding="utf-8") as log:
                log.write(json.dumps(record) + "\n")

    def judge_feedback(self, submission_id):
        """200 for a new or repeated id, 429 when more than the limit arrived in a minute."""
        now = time.monotonic()
        with self.lock:
            if submission_id in self.feedback_ids:
                return 200, {"status": "duplicate", "id": submission_id}
            self.feedback_times = [t for t in self.feedback_times if now - t < 60.0]
            if len(self.feedback_times) >= self.options.feedback_limit:
                return 429, {"status": "too many requests"}
            self.feedback_times.append(now)
            self.feedback_ids.add(submission_id)
            return 200, {"status": "accepted", "id": submission_id}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TandrelReferenceService/1"

    def log_message(self, format, *args):  # keep the test output clean
        pass

    # ------------------------------------------------------------------
    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def record(self, body):
        state = self.server.state
        state.touch()
        state.log_request({
            "method": self.command,
            "path": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "body": body.decode("utf-8", "replace"),
            "time": time.time(),
        })

    def answer(self, status, body, content_type="application/json", extra_headers=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        for name, value in (extra_headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def answer_json(self, status, value):
        self.answer(status, json.dumps(value).encode("utf-8"))

    # ------------------------------------------------------------------
    def do_POST(self):
        body = self.read_body()
        self.record(body)

        if self.path == "/api/analytics/usage":
            self.handle_usage(body)
        elif self.path == "/v1/feedback":
            self.handle_feedback(body)
        else:
            self.answer_json(404, {"error": "not found"})

    def do_GET(self):
        self.record(b"")

        if self.path == "/downloads/tandrel-latest.json":
            self.handle_feed()
        elif self.path == "/downloads":
            self.answer(200, DOWNLOADS_PAGE, "text/html; charset=utf-8")
        else:
            self.answer_json(404, {"error": "not found"})

    # ------------------------------------------------------------------
    def handle_usage(self, body):
        try:
            ping = json.loads(body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            return self.answer_json(400, {"error": "body is not JSON"})
        if not isinstance(ping, dict) or not isinstance(ping.get("installationId"), str) \
                or not isinstance(ping.get("pluginVersion"), str):
            return self.answer_json(400, {"error": "installationId and pluginVersion are required"})
        if self.server.state.options.usage_mode == "stall":
            return self.stall()
        self.answer_json(self.server.state.options.usage_status, {"status": "recorded"})

    def handle_feedback(self, body):
        if self.server.state.options.feedback_status:
            return self.answer_json(self.server.state.options.feedback_status, {"status": "forced"})
        try:
            feedback = json.loads(body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            return self.answer_json(400, {"error": "body is not JSON"})
        if not isinstance(feedback, dict) or not isinstance(feedback.get("id"), str) \
                or not str(feedback.get("message", "")).strip():
            return self.answer_json(400, {"error": "id and message are required"})
        status, answer = self.server.state.judge_feedback(feedback["id"])
        self.answer_json(status, answer)

    def handle_feed(self):
        options = self.server.state.options
        mode = options.feed_mode

        if mode == "redirect":
            return self.answer(301, b"", "text/plain",
                               {"Location": "http://127.0.0.1:%d/downloads/moved.json" % self.server.server_port})
        if mode == "error":
            return self.answer_json(500, {"error": "feed unavailable"})
        if mode == "stall":
            return self.stall()
        if mode == "trickle":
            return self.trickle()

        try:
            with open(options.feed, "rb") as feed:
                body = feed.read()
        except (OSError, TypeError):
            return self.answer_json(404, {"error": "no feed"})
        self.answer(200, body)

    def stall(self):
        """Accepts the request and never answers, until the client gives up."""
        deadline = time.monotonic() + STALL_LIMIT_SECONDS
        self.connection.settimeout(0.2)
        while time.monotonic() < deadline:
            try:
                if self.connection.recv(1) == b"":
                    break  # the client closed the connection
            except socket.timeout:
                continue
            except OSError:
                break
        self.close_connection = True

    def trickle(self):
        """Sends the head of a large answer, then a few bytes at a time, fast enough that the
        connection never looks stalled, slow enough that it never ends."""
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", "10000000")
        self.send_header("Connection", "close")
        self.end_headers()
        deadline = time.monotonic() + STALL_LIMIT_SECONDS
        try:
            self.wfile.write(b'{"schemaVersion": 1, "pad": "')
            while time.monotonic() < deadline:
                self.wfile.write(b"x" * 40)
                self.wfile.flush()
                time.sleep(0.05)
        except OSError:
            pass
        self.close_connection = True


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def wait_for_idle(state, server_shutdown, lifetime):
    started = time.monotonic()
    while True:
        time.sleep(0.1)
        now = time.monotonic()
        with state.lock:
            idle = now - state.last_activity
        if idle > state.options.idle_exit or now - started > lifetime:
            server_shutdown()
            return


def serve_backlog_full(options):
    """A port whose accept queue is full: new connections are never accepted, so a client's
    connection time-out is what ends its attempt."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", options.port))
    listener.listen(0)
    port = listener.getsockname()[1]
    fillers = []
    for _ in range(4):
        filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        filler.setblocking(False)
        try:
            filler.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        fillers.append(filler)
    time.sleep(0.2)
    print("PORT %d" % port, flush=True)
    time.sleep(min(options.idle_exit, options.lifetime))
    for s in fillers:
        s.close()
    listener.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1; 0 picks a free one")
    parser.add_argument("--log", help="file that receives one JSON line per request")
    parser.add_argument("--feed", help="file served as the update feed")
    parser.add_argument("--feed-mode", default="normal", choices=["normal", "redirect", "error", "stall", "trickle"])
    parser.add_argument("--usage-status", type=int, default=200)
    parser.add_argument("--usage-mode", default="normal", choices=["normal", "stall"],
                        help="stall: take the ping and never answer")
    parser.add_argument("--feedback-status", type=int, default=0, help="answer every feedback with this status")
    parser.add_argument("--feedback-limit", type=int, default=5, help="accepted feedback per minute before 429")
    parser.add_argument("--backlog-full", action="store_true", help="never accept a connection")
    parser.add_argument("--idle-exit", type=float, default=15.0, help="seconds without a request before exiting")
    parser.add_argument("--lifetime", type=float, default=120.0, help="seconds before exiting in any case")
    options = parser.parse_args()

    if options.backlog_full:
        serve_backlog_full(options)
        return 0

    server = Server(("127.0.0.1", options.port), Handler)
    server.state = ServiceState(options)
    threading.Thread(target=wait_for_idle, args=(server.state, server.shutdown, options.lifetime), daemon=True).start()
    print("PORT %d" % server.server_port, flush=True)
    server.serve_forever(poll_interval=0.1)
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
