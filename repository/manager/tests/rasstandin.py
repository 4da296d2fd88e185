#!/usr/bin/env python3
"""A stand-in for the remote access server, for the tests of its client.

    rasstandin.py start <folder>   starts the server on 127.0.0.1 (a free
                                   port), writes <folder>/port and
                                   <folder>/pid, returns once it listens
    rasstandin.py stop <folder>    stops it
    rasstandin.py serve <folder>   runs it in the foreground
    rasstandin.py exec <folder> <command> [argument...]
                                   runs the command with QV_TEST_RAS_DIR
                                   naming <folder>

Every page answers from the request and reply layouts of the protocol: the
body's root element must be the page's request element, and the reply is
the root the client expects. A test may queue replies of its own for a
page (status, headers, body, or a broken connection), and reads back the
requests the server got. Tests keep apart by the first segment of the
path (the client's base path); a bare page belongs to the namespace "".

Control pages (never sent by the client):
    POST /__ctl/script?ns=N   JSON list of {"page", "status", "headers",
                              "body" | "body_hex", "action"}; action
                              "close" (hang up without an answer),
                              "truncate" (promise more than is sent) or
                              "hang" (answer nothing until the client
                              gives up, at most a minute)
    POST /__ctl/reset?ns=N    forgets the namespace's queue and requests
    POST /__ctl/log?ns=N      one line per request: method, path,
                              User-Agent, Content-Type (or "-") and the
                              body in hexadecimal, separated by tabs
    POST /__ctl/database?ns=N the body names a SQLite file: the
                              namespace's repository statements (SqlCmd
                              with AdminDB) then run on it, one statement
                              each; a statement the engine refuses answers
                              the server's error 500 with the engine's text
"""

import http.server
import json
import os
import signal
import socket
import sqlite3
import struct
import sys
import threading
import urllib.parse
import xml.etree.ElementTree as ET

# Page -> the request element it takes (the table of endpoints).
PAGES = {
    "Locate.aspx": "Locate",
    "Login.aspx": "Login",
    "Logout.aspx": "Logout",
    "TouchSession.aspx": "TouchSession",
    "OpenCase.aspx": "OpenCase",
    "CloseCase.aspx": "CloseCase",
    "SqlCmd.aspx": "SqlCmd",
    "GetFile.aspx": "GetFile",
    "GetPexFile.aspx": "GetPexFile",
    "GetFileAnnotationNav.aspx": "GetFileAnnotationNav",
    "GetFileTxExhibitNav.aspx": "GetFileTxExhibitNav",
    "Search.aspx": "Search",
    "GetSearchNav.aspx": "GetSearchNav",
    "UpdateSearchIndex.aspx": "UpdateSearchIndex",
    "GetReportNavPane.aspx": "GetReportNavPane",
    "GetKeyFacts.aspx": "GetKeyFacts",
    "PutFile.aspx": None,
    "RemoveFile.aspx": "RemoveFile",
    "FindSession.aspx": "FindSession",
    "LoginUsingSessionId.aspx": "LoginUsingSessionID",
    "CheckQvWebTaskProgress.aspx": "UpdateTaskProgress",
    "GenerateReport.aspx": "GenerateReport",
    "GetContentExcerpt.aspx": "GetContentExcerpt",
    "StartGetReportURL.aspx": "StartGetReportURL",
    "StartGetReportFile.aspx": "StartGetReportFile",
    "GetReportFile.aspx": "GetReportFile",
    "FileExists.aspx": "FileExists",
    "BuildSearchIndex.aspx": "UpdateSearchIndex",
    "GetSearchCount.aspx": "SearchCount",
}

LOCK = threading.Lock()
QUEUES = {}    # (ns, page) -> [reply]
REQUESTS = {}  # ns -> [request]
SESSIONS = {"n": 0}
DATABASES = {}  # ns -> SQLite file of the repository


def recordset(fields, rows):
    """The binary result-set stream: "QVRS", version 1, the fields (name,
    ADO type, size), the rows (a tag and a value per cell), little-endian."""
    out = bytearray(b"QVRS") + struct.pack("<I", 1) + struct.pack("<I", len(fields))
    for name, adtype, size in fields:
        raw = name.encode("cp1252")
        out += struct.pack("<H", len(raw)) + raw + struct.pack("<HI", adtype, size)
    out += struct.pack("<I", len(rows))
    for row in rows:
        for value in row:
            if value is None:
                out += b"\x00"
            elif isinstance(value, bool):
                out += b"\x04" + (b"\x01" if value else b"\x00")
            elif isinstance(value, int):
                out += b"\x01" + struct.pack("<i", value)
            elif isinstance(value, float):
                out += b"\x03" + struct.pack("<d", value)
            elif isinstance(value, bytes):
                out += b"\x07" + struct.pack("<I", len(value)) + value
            else:
                raw = value.encode("cp1252")
                out += b"\x06" + struct.pack("<I", len(raw)) + raw
    return bytes(out)


# The fingerprint the client sends with a statement: RIPEMD-160's
# compression over a fixed leading block, the data in 64-byte blocks (a
# short last block over the start of the previous one) and a final block of
# 0x80 and zeros, without the length.
_LEAD = [0x51564631, 0x2d524d44, 0x2d464950, 0x52494e54, 0x9e3779b9, 0x7f4a7c15, 0xf39cc060, 0x5cedc834,
         0x1082276b, 0xf3a27251, 0xf86c6a11, 0xd0c18e95, 0x2767f0b1, 0x53d27b3f, 0x3c6ef372, 0xa54ff53a]
_RL = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14,
       11, 8, 3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12, 1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15,
       14, 5, 6, 2, 4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13]
_RR = [5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12, 6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9,
       1, 2, 15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13, 8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13,
       9, 7, 10, 14, 12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11]
_SL = [11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8, 7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11,
       7, 13, 12, 11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5, 11, 12, 14, 15, 14, 15, 9, 8, 9,
       14, 5, 6, 8, 6, 5, 12, 9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6]
_SR = [8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6, 9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6,
       15, 13, 11, 9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5, 15, 5, 8, 11, 14, 14, 6, 14, 6,
       9, 12, 9, 12, 5, 15, 8, 8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11]
_KL = [0x00000000, 0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xa953fd4e]
_KR = [0x50a28be6, 0x5c4dd124, 0x6d703ef3, 0x7a6d76e9, 0x00000000]
_M = 0xffffffff


def _f(j, x, y, z):
    if j == 0:
        return x ^ y ^ z
    if j == 1:
        return (x & y) | (~x & z)
    if j == 2:
        return (x | ~y) ^ z
    if j == 3:
        return (x & z) | (y & ~z)
    return x ^ (y | ~z)


def _rol(x, n):
    return ((x << n) | (x >> (32 - n))) & _M


def _compress(h, x):
    al, bl, cl, dl, el = h
    ar, br, cr, dr, er = h
    for j in range(80):
        r = j // 16
        t = _rol((al + (_f(r, bl, cl, dl) & _M) + x[_RL[j]] + _KL[r]) & _M, _SL[j])
        t = (t + el) & _M
        al, el, dl, cl, bl = el, dl, _rol(cl, 10), bl, t
        t = _rol((ar + (_f(4 - r, br, cr, dr) & _M) + x[_RR[j]] + _KR[r]) & _M, _SR[j])
        t = (t + er) & _M
        ar, er, dr, cr, br = er, dr, _rol(cr, 10), br, t
    t = (h[1] + cl + dr) & _M
    return [t, (h[2] + dl + er) & _M, (h[3] + el + ar) & _M, (h[4] + al + br) & _M, (h[0] + bl + cr) & _M]


def fingerprint(data):
    h = [0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0]
    block = bytearray(struct.pack("<16I", *_LEAD))
    h = _compress(h, _LEAD)
    for at in range(0, len(data), 64):
        piece = data[at:at + 64]
        block[:len(piece)] = piece
        h = _compress(h, list(struct.unpack("<16I", bytes(block))))
    h = _compress(h, [0x80] + [0] * 15)
    return "".join("%08X" % w for w in h)


def xml_reply(root, fields):
    element = ET.Element(root)
    for name, value in fields:
        ET.SubElement(element, name).text = value
    return 200, {"Content-Type": "text/xml"}, ET.tostring(element)


def dev_error(number, text):
    element = ET.Element("DEVERROR", {"Number": str(number)})
    element.text = text
    return 299, {"Content-Type": "text/xml"}, ET.tostring(element)


def field(request, name):
    child = request.find(name)
    return "" if child is None else "".join(child.itertext())


def run_sql(path, sql):
    """One statement on the namespace's repository: its rows as a result
    set, or 521 when it returns none."""
    con = sqlite3.connect(path)
    try:
        cur = con.execute(sql)
        if cur.description is None:
            con.commit()
            return dev_error(521, "The statement returned no result set")
        rows = cur.fetchall()
        fields = []
        for i, column in enumerate(cur.description):
            kinds = [type(r[i]) for r in rows if r[i] is not None]
            adtype = 3 if kinds and kinds[0] is int else 5 if kinds and kinds[0] is float else 200
            fields.append((column[0], adtype, 4 if adtype == 3 else 255))
        body = recordset(fields, [list(r) for r in rows])
        return 200, {"Content-Type": "application/octet-stream"}, body
    except sqlite3.Error as e:
        return dev_error(500, str(e))
    finally:
        con.close()


def answer(page, request, ns=""):
    """The server's own answer to a well-formed request."""
    name = request.tag if request is not None else ""
    if page == "Locate.aspx":
        return xml_reply("LocateOK", [
            ("RepositoryLocation", "standin"), ("RepositoryName", "Stand-in repository"),
            ("RepositoryIdentity", "{0B1C2D3E-0000-4000-8000-000000000001}"), ("RepositoryVersion", "1.12"),
            ("RepositoryDomain", "")])
    if page == "Login.aspx":
        with LOCK:
            SESSIONS["n"] += 1
            number = SESSIONS["n"]
        return xml_reply("LoginOK", [("SessionID", "SID-%d" % number), ("SessionTimeout", "300")])
    if page == "LoginUsingSessionId.aspx":
        return xml_reply("LoginUsingSessionIDOK", [("SessionID", field(request, "SessionID")),
                                                   ("SessionTimeout", "600")])
    if page == "FindSession.aspx":
        return xml_reply("FindSessionOK", [("UserId", "7"), ("CaseId", "9")])
    if page == "GetKeyFacts.aspx":
        return xml_reply("GetKeyFactsOK", [("KeyFact", "The first fact")])
    if page == "SqlCmd.aspx":
        sql = field(request, "Sql")
        if field(request, "Hash") != fingerprint(sql.encode("cp1252")):
            return dev_error(518, "The statement does not match its hash")
        with LOCK:
            database = DATABASES.get(ns)
        if database is not None and request.find("AdminDB") is not None:
            return run_sql(database, sql)
        if not sql.lstrip().lower().startswith("select"):
            return dev_error(521, "The statement returned no result set")
        body = recordset([("ID", 3, 4), ("NAME", 200, 50)], [[1, "first"], [2, "it's"]])
        return 200, {"Content-Type": "application/octet-stream"}, body
    if page == "FileExists.aspx":
        return xml_reply("FileExistsOK", [])
    if page == "PutFile.aspx":
        return xml_reply("FileUploadOK", [])
    if page in ("UpdateSearchIndex.aspx", "BuildSearchIndex.aspx"):
        return xml_reply("UpdateSearchIndexOK", [])
    if page == "CheckQvWebTaskProgress.aspx":
        return xml_reply("TaskProgressOK", [])
    if page == "GetSearchCount.aspx":
        return xml_reply("GetSearchCountOK", [])
    return xml_reply(name + "OK", [])


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, headers, body):
        self.send_response(status, "OK" if status < 300 else "Error")
        for key, value in headers.items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path.startswith("/__ctl/"):
            ns = query.get("ns", [""])[0]
            with LOCK:
                if url.path == "/__ctl/log":
                    text = "".join(line + "\n" for line in REQUESTS.get(ns, []))
                    self.send(200, {"Content-Type": "text/plain"}, text.encode())
                    return
                if url.path == "/__ctl/reset":
                    REQUESTS.pop(ns, None)
                    DATABASES.pop(ns, None)
                    for key in [k for k in QUEUES if k[0] == ns]:
                        del QUEUES[key]
                elif url.path == "/__ctl/database":
                    DATABASES[ns] = body.decode()
                elif url.path == "/__ctl/script":
                    for reply in json.loads(body.decode()):
                        QUEUES.setdefault((ns, reply["page"]), []).append(reply)
            self.send(200, {}, b"")
            return
        segments = [s for s in url.path.split("/") if s]
        page = segments[-1] if segments else ""
        ns = segments[0] if len(segments) > 1 else ""
        with LOCK:
            REQUESTS.setdefault(ns, []).append("\t".join([
                self.command, self.path, self.headers.get("User-Agent", "-"),
                self.headers.get("Content-Type", "-"), body.hex()]))
            queue = QUEUES.get((ns, page))
            scripted = queue.pop(0) if queue else None
        if scripted is not None:
            self.scripted(scripted)
            return
        if page not in PAGES:
            self.send(404, {}, b"")
            return
        expected = PAGES[page]
        if expected is None:
            self.send(*answer(page, None))
            return
        try:
            request = ET.fromstring(body)
        except ET.ParseError:
            self.send(*dev_error(400, "The request is not XML"))
            return
        if request.tag != expected:
            self.send(*dev_error(400, "Unexpected request %s" % request.tag))
            return
        self.send(*answer(page, request, ns))

    def scripted(self, reply):
        action = reply.get("action")
        if action == "hang":
            self.close_connection = True
            self.connection.settimeout(60)
            try:
                self.rfile.read(1)
            except OSError:
                pass
            return
        if action == "close":
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if "body_hex" in reply:
            body = bytes.fromhex(reply["body_hex"])
        else:
            body = reply.get("body", "").encode("cp1252")
        headers = reply.get("headers", {})
        status = reply.get("status", 200)
        if action == "truncate":
            self.send_response(status, "OK")
            for key, value in headers.items():
                self.send_header(key, value)
            self.send_header("Content-Length", str(len(body) + 100000))
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        self.send(status, headers, body)


def serve(folder, ready=None):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    with open(os.path.join(folder, "port.tmp"), "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
    if ready is not None:
        os.write(ready, b"1")
        os.close(ready)
    server.serve_forever()


def stop(folder):
    try:
        with open(os.path.join(folder, "pid")) as f:
            pid = int(f.read().strip())
        os.kill(pid, signal.SIGTERM)
    except (OSError, ValueError):
        pass
    for name in ("pid", "port"):
        try:
            os.remove(os.path.join(folder, name))
        except OSError:
            pass


def main():
    if len(sys.argv) > 3 and sys.argv[1] == "exec":
        os.environ["QV_TEST_RAS_DIR"] = sys.argv[2]
        os.execvp(sys.argv[3], sys.argv[3:])
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop", "serve"):
        sys.stderr.write(__doc__)
        return 2
    action, folder = sys.argv[1], sys.argv[2]
    if action == "stop":
        stop(folder)
        return 0
    os.makedirs(folder, exist_ok=True)
    if action == "serve":
        serve(folder)
        return 0
    stop(folder)
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        os.setsid()
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        with open(os.path.join(folder, "pid"), "w") as f:
            f.write(str(os.getpid()))
        try:
            serve(folder, write_end)
        finally:
            os._exit(0)
    os.close(write_end)
    # Waits for the child to listen (or to die).
    ok = os.read(read_end, 1) == b"1"
    os.close(read_end)
    if not ok:
        sys.stderr.write("rasstandin: the server did not start\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
