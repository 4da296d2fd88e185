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
    POST /__ctl/case?ns=N     the namespace serves a case (a namespace
                              that serves a case or runs a repository
                              answers Locate with its own URL as the
                              repository's location); a JSON object:
                              "database" (the case's SQLite file, made from
                              the case template), "case_id" (the id OpenCase
                              takes), "content" (its content folder) and,
                              optional, "progress" (the percents a task
                              reports on successive polls, 0 40 100 by
                              default), "open_error" ({"number", "text"}:
                              OpenCase refuses the case with it), "replies"
                              ({page: XML text} for the navigation, key fact
                              and report pane pages, an empty list of the
                              page's root otherwise) and "excerpt" ({"text",
                              "title", "image": a file of the content
                              folder sent as an image}); a malformed object
                              answers 400 with the reason

A case's namespace answers its case requests from the case:
    OpenCase                  OpenCaseOK for the case's id; another id the
                              server's error 404 (or "open_error")
    SqlCmd without AdminDB    a batch on the case database (statements run
                              one by one, the batch undone when one fails);
                              the first statement with columns gives the
                              result set, typed by the columns' declared
                              types as the case engine types them (integer,
                              boolean, date as an OLE date, double, text as
                              the file keeps it, bytes); none gives 521
    GetFile, FileExists,      the content folder's file of the type's folder
    PutFile, RemoveFile       (TX Transcripts, EX Exhibits, PL Pleadings, RS
                              Research, SA StarAnnotations, VID Video, OU
                              Outlines, OCR OCR, no type Other) by its name,
                              or the name and the type's extension; GetFile
                              gzips when asked and answers 303 when the
                              request's Hash is the file's digest, PutFile
                              checks its Hash against the bytes (518)
    GetPexFile                one member of a package kept as a folder of
                              members: <type's folder>/<content id>/<member>;
                              303 when ZipCRC is the member's CRC-32
    UpdateSearchIndex,        a new task id as the reply's text; the task's
    BuildSearchIndex          CheckQvWebTaskProgress polls answer the
                              "progress" percents in turn (then the last);
                              a task id the namespace never started answers
                              the server's error 404
    GetContentExcerpt         a 4-byte big-endian length, the excerpt's
                              bytes, then GetContentExcerptOK with Title,
                              IsImage and the request's Loc
A file or member that is not there answers the server's error 404; a name
that leaves its folder 400.
"""

import datetime
import gzip
import http.server
import json
import os
import shutil
import signal
import socket
import sqlite3
import struct
import sys
import threading
import urllib.parse
import zlib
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


class OleDate(float):
    """A date cell: days since 30 December 1899."""


class Text(bytes):
    """A text cell's bytes in the system's code page."""


def recordset(fields, rows):
    """The binary result-set stream: "QVRS", version 1, the fields (name,
    ADO type, size), the rows (a tag and a value per cell), little-endian."""
    out = bytearray(b"QVRS") + struct.pack("<I", 1) + struct.pack("<I", len(fields))
    for name, adtype, size in fields:
        raw = name.encode("cp1252", "replace")
        out += struct.pack("<H", len(raw)) + raw + struct.pack("<HI", adtype, size)
    out += struct.pack("<I", len(rows))
    for row in rows:
        for value in row:
            if value is None:
                out += b"\x00"
            elif isinstance(value, bool):
                out += b"\x04" + (b"\x01" if value else b"\x00")
            elif isinstance(value, int):
                if -2**31 <= value < 2**31:
                    out += b"\x01" + struct.pack("<i", value)
                else:
                    out += b"\x02" + struct.pack("<q", value)
            elif isinstance(value, OleDate):
                out += b"\x05" + struct.pack("<d", value)
            elif isinstance(value, float):
                out += b"\x03" + struct.pack("<d", value)
            elif isinstance(value, Text):
                out += b"\x06" + struct.pack("<I", len(value)) + value
            elif isinstance(value, bytes):
                out += b"\x07" + struct.pack("<I", len(value)) + value
            else:
                raw = value.encode("cp1252", "replace")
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


# ---------------------------------------------------------------- cases

CASES = {}  # ns -> Case
TASKS = {}  # (ns, task id) -> [percents, polls so far]
TASK_COUNT = {"n": 0}

# The file type code of a request -> the content folder and the extensions
# a name may be kept with.
CONTENT_FOLDERS = {
    "TX": ("Transcripts", (".ptx", ".rtx")),
    "EX": ("Exhibits", (".pex",)),
    "PL": ("Pleadings", (".pex",)),
    "RS": ("Research", (".pex",)),
    "SA": ("StarAnnotations", (".xml",)),
    "VID": ("Video", (".xml",)),
    "OU": ("Outlines", (".pex",)),
    "OCR": ("OCR", (".xml",)),
    "": ("Other", ()),
}

# The pages whose replies a case may give as XML text.
CASE_XML_PAGES = {
    "GetKeyFacts.aspx": "GetKeyFactsOK",
    "GetFileAnnotationNav.aspx": "GetFileAnnotationNavOK",
    "GetFileTxExhibitNav.aspx": "GetFileTxExhibitNavOK",
    "GetReportNavPane.aspx": "GetReportNavPaneOK",
}

ADO_INTEGER, ADO_DOUBLE, ADO_DATE, ADO_BOOLEAN, ADO_BIGINT = 3, 5, 7, 11, 20
ADO_VARWCHAR, ADO_LONGVARBINARY = 202, 205


def decl_kind(decl):
    """A declared column type's kind, as the case engine reads it."""
    upper = decl.upper()
    if "BOOL" in upper or upper == "BIT" or "YESNO" in upper:
        return "bool"
    if "INT" in upper:
        return "int"
    if "DATE" in upper or "TIME" in upper:
        return "date"
    if "CHAR" in upper or "CLOB" in upper or "TEXT" in upper or "GUID" in upper:
        return "text"
    if "BLOB" in upper or "BINARY" in upper:
        return "blob"
    if any(w in upper for w in ("REAL", "FLOA", "DOUB", "NUM", "DEC", "MONEY")):
        return "real"
    return None


def text_cell(raw):
    """A stored text as the client's code page: a UTF-8 text (as this
    server writes one) converted, anything else as the file keeps it."""
    try:
        return Text(raw.decode("utf-8").encode("cp1252"))
    except (UnicodeDecodeError, UnicodeEncodeError):
        return Text(raw)


def number_cell(raw):
    for make in (int, float):
        try:
            return make(raw)
        except ValueError:
            pass
    return text_cell(raw)


def ole_date(text):
    for layout in ("%Y-%m-%d %H:%M:%S.%f", "%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M", "%Y-%m-%d"):
        try:
            moment = datetime.datetime.strptime(text.replace("T", " "), layout)
        except ValueError:
            continue
        span = moment - datetime.datetime(1899, 12, 30)
        return OleDate(span.days + span.seconds / 86400.0 + span.microseconds / 86400e6)
    return None


def date_cell(raw):
    try:
        return OleDate(float(raw))
    except ValueError:
        date = ole_date(raw.decode("latin-1").strip())
        return date if date is not None else text_cell(raw)


def bool_cell(raw):
    value = number_cell(raw)
    return bool(value) if isinstance(value, (int, float)) else value


CONVERTERS = {"int": number_cell, "bool": bool_cell, "date": date_cell, "real": number_cell,
              "text": text_cell, "blob": bytes}


def register_converters(con):
    """Converters for the first words of the case's declared column types
    (the module reads a column's declared type by its first word)."""
    names = [r[0] for r in con.execute("SELECT name FROM sqlite_master WHERE type = 'table'")]
    for table in names:
        for column in con.execute("PRAGMA table_info(%s)" % quote_name(table)):
            decl = column[2] or ""
            word = decl.split("(")[0].split(" ")[0]
            kind = decl_kind(word)
            if word and kind is not None:
                sqlite3.register_converter(word, CONVERTERS[kind])


def quote_name(name):
    return '"' + name.replace('"', '""') + '"'


def batch_statements(sql):
    """The statements of a batch, split where a statement is complete."""
    out, start = [], 0
    for at, c in enumerate(sql):
        if c == ";" and sqlite3.complete_statement(sql[start:at + 1]):
            out.append(sql[start:at + 1])
            start = at + 1
    out.append(sql[start:])
    return [s.strip() for s in out if s.strip().strip(";").strip()]


class Case:
    def __init__(self, spec):
        self.database = str(spec["database"])
        self.case_id = int(spec["case_id"])
        self.content = str(spec["content"])
        self.progress = [int(p) for p in spec.get("progress", [0, 40, 100])]
        self.open_error = spec.get("open_error")
        self.replies = dict(spec.get("replies", {}))
        self.excerpt = dict(spec.get("excerpt", {}))
        if not self.progress or not os.path.isfile(self.database) or not os.path.isdir(self.content):
            raise ValueError("the case needs a database file, a content folder and progress")
        self.lock = threading.Lock()
        self.last_id = 0
        self.con = sqlite3.connect(self.database, detect_types=sqlite3.PARSE_DECLTYPES,
                                   isolation_level=None, check_same_thread=False)
        register_converters(self.con)
        self.con.text_factory = text_cell
        self.con.create_function("lastval", 0, lambda: self.last_id)

    def close(self):
        with self.lock:
            self.con.close()

    def run(self, sql):
        """A batch on the case: the first result set, or 521."""
        statements = batch_statements(sql)
        wrap = len(statements) > 1 and not self.con.in_transaction
        with self.lock:
            try:
                if wrap:
                    self.con.execute("BEGIN")
                result = None
                for statement in statements:
                    cur = self.con.execute(statement)
                    if cur.description is None:
                        if cur.lastrowid:
                            self.last_id = cur.lastrowid
                        continue
                    rows = cur.fetchall()
                    if result is None:
                        result = (cur.description, rows)
                if wrap:
                    self.con.execute("COMMIT")
            except sqlite3.Error as e:
                if wrap and self.con.in_transaction:
                    self.con.execute("ROLLBACK")
                return dev_error(500, str(e))
        if result is None:
            return dev_error(521, "The statement returned no result set")
        description, rows = result
        fields = []
        for i, column in enumerate(description):
            values = [r[i] for r in rows if r[i] is not None]
            fields.append((column[0],) + field_type(values))
        body = recordset(fields, [list(r) for r in rows])
        return 200, {"Content-Type": "application/octet-stream"}, body

    def folder(self, type_code):
        """The content folder of a file type code, or None."""
        entry = CONTENT_FOLDERS.get(type_code)
        return None if entry is None else os.path.join(self.content, entry[0])

    def find(self, type_code, name):
        """The path of a content file (or package folder) by its name; None
        when it is not there."""
        folder = self.folder(type_code)
        for candidate in [name] + [name + ext for ext in CONTENT_FOLDERS[type_code][1]]:
            path = os.path.join(folder, candidate)
            if os.path.exists(path):
                return path
        return None


def field_type(values):
    """The ADO type and size of a column from its values."""
    if not values:
        return ADO_VARWCHAR, 255
    first = values[0]
    if isinstance(first, bool):
        return ADO_BOOLEAN, 2
    if isinstance(first, int):
        wide = any(isinstance(v, int) and not -2**31 <= v < 2**31 for v in values)
        return (ADO_BIGINT, 8) if wide else (ADO_INTEGER, 4)
    if isinstance(first, OleDate):
        return ADO_DATE, 8
    if isinstance(first, float):
        return ADO_DOUBLE, 8
    if isinstance(first, Text) or isinstance(first, str):
        return ADO_VARWCHAR, 255
    return ADO_LONGVARBINARY, 0


def safe_name(name):
    """A name from a request kept inside its folder: no absolute name, no
    parent step, no empty part."""
    parts = name.replace("\\", "/").split("/")
    return bool(name) and not name.startswith(("/", "\\")) and all(p not in ("", ".", "..") for p in parts)


def file_request(request):
    """The File element's type code, gzip flag and text."""
    element = request.find("File")
    if element is None:
        return None, False, ""
    return element.get("Type", ""), element.get("GZip", "False").lower() == "true", "".join(element.itertext())


def octets(data):
    return 200, {"Content-Type": "application/octet-stream"}, data


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temp = path + ".part"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, path)


def case_answer(case, page, request, ns, body, query):
    """A case namespace's answer, or None for the server's usual one."""
    if page == "OpenCase.aspx":
        if field(request, "CaseID").strip() != str(case.case_id):
            return dev_error(404, "The case %s is not on this server" % field(request, "CaseID"))
        if case.open_error:
            return dev_error(int(case.open_error.get("number", 1)), str(case.open_error.get("text", "")))
        return xml_reply("OpenCaseOK", [])
    if page == "CloseCase.aspx":
        return xml_reply("CloseCaseOK", [])
    if page == "SqlCmd.aspx" and request.find("AdminDB") is None:
        sql = field(request, "Sql")
        if field(request, "Hash") != fingerprint(sql.encode("cp1252")):
            return dev_error(518, "The statement does not match its hash")
        return case.run(sql)
    if page == "PutFile.aspx":
        type_code = query.get("FileType", [""])[0]
        name = query.get("FileName", [""])[0]
        digest = query.get("Hash", [""])[0]
        if type_code not in CONTENT_FOLDERS:
            return dev_error(1220, "The file type specified is not supported")
        if not safe_name(name):
            return dev_error(400, "The file name leaves its folder")
        if digest and digest.upper() != fingerprint(body):
            return dev_error(518, "The file does not match its hash")
        write_file(os.path.join(case.folder(type_code), name), body)
        return xml_reply("FileUploadOK", [])
    if page in ("GetFile.aspx", "GetPexFile.aspx", "FileExists.aspx", "RemoveFile.aspx"):
        type_code, gzipped, name = file_request(request)
        if type_code not in CONTENT_FOLDERS:
            return dev_error(1220, "The file type specified is not supported")
        if not safe_name(name):
            return dev_error(400, "The file name leaves its folder")
        path = case.find(type_code, name)
        if page == "FileExists.aspx":
            return xml_reply("FileExistsOK", []) if path is None else (
                200, {"Content-Type": "text/xml"}, b"<FileExistsOK>true</FileExistsOK>")
        if page == "RemoveFile.aspx":
            if path is not None and os.path.isdir(path):
                shutil.rmtree(path)
            elif path is not None:
                os.remove(path)
            return xml_reply("RemoveFileOK", [])
        if page == "GetPexFile.aspx":
            member = field(request, "Name")
            if not safe_name(member):
                return dev_error(400, "The member name leaves its package")
            path = os.path.join(case.folder(type_code), name, member)
            if not os.path.isfile(path):
                return dev_error(404, "The package %s has no member %s" % (name, member))
            with open(path, "rb") as f:
                data = f.read()
            crc = field(request, "ZipCRC").strip()
            if crc and int(crc) & 0xFFFFFFFF == zlib.crc32(data):
                return dev_error(303, "File Contents Unchanged")
            return octets(gzip.compress(data) if gzipped else data)
        if path is None or not os.path.isfile(path):
            return dev_error(404, "No such file: %s" % name)
        with open(path, "rb") as f:
            data = f.read()
        if request.find("Hash") is not None and field(request, "Hash").upper() == fingerprint(data):
            return dev_error(303, "The file is unchanged")
        return octets(gzip.compress(data) if gzipped else data)
    if page in CASE_XML_PAGES:
        text = case.replies.get(page)
        if text is None:
            return xml_reply(CASE_XML_PAGES[page], [])
        return 200, {"Content-Type": "text/xml"}, text.encode("cp1252", "replace")
    if page in ("UpdateSearchIndex.aspx", "BuildSearchIndex.aspx"):
        with LOCK:
            TASK_COUNT["n"] += 1
            task = "TASK-%d" % TASK_COUNT["n"]
            TASKS[(ns, task)] = [list(case.progress), 0]
        element = ET.Element("BuildSearchIndexOK" if page.startswith("Build") else "UpdateSearchIndexOK")
        element.text = task
        return 200, {"Content-Type": "text/xml"}, ET.tostring(element)
    if page == "CheckQvWebTaskProgress.aspx":
        task = field(request, "TaskID")
        with LOCK:
            state = TASKS.get((ns, task))
            if state is not None:
                percent = state[0][min(state[1], len(state[0]) - 1)]
                state[1] += 1
        if state is None:
            return dev_error(404, "No task %s" % task)
        text = "The word index is up to date" if percent >= 100 else "Updating the word index"
        return xml_reply("TaskProgressOK", [("ProgressPercent", str(percent)), ("ProgressString", text)])
    if page == "GetContentExcerpt.aspx":
        return case_excerpt(case, request)
    return None


def case_excerpt(case, request):
    """The excerpt reply: a big-endian length, the excerpt, then the XML."""
    element = request.find("File")
    kind = "" if element is None else element.get("Type", "")
    content = field(request, "File")
    image = case.excerpt.get("image")
    if image:
        if not safe_name(image) or not os.path.isfile(os.path.join(case.content, image)):
            return dev_error(404, "No such image: %s" % image)
        with open(os.path.join(case.content, image), "rb") as f:
            data = f.read()
    else:
        data = str(case.excerpt.get("text", "Excerpt of %s %s" % (kind, content))).encode("cp1252", "replace")
    reply = ET.Element("GetContentExcerptOK")
    ET.SubElement(reply, "Title").text = str(case.excerpt.get("title", "%s %s" % (kind, content)))
    ET.SubElement(reply, "IsImage").text = "true" if image else "false"
    asked = request.find("Loc")
    loc = ET.SubElement(reply, "Loc")
    for name in ("Raw1", "Raw2", "Raw3", "Raw4", "DispLoc"):
        loc.set(name, "0" if asked is None else asked.get(name, "0"))
    return 200, {"Content-Type": "application/octet-stream"}, struct.pack(">I", len(data)) + data + ET.tostring(reply)


def answer(page, request, ns="", body=b"", query=None, base=None):
    """The server's own answer to a well-formed request. base: the URL the
    client reached the namespace by."""
    with LOCK:
        case = CASES.get(ns)
        serving = ns in CASES or ns in DATABASES
    if case is not None:
        reply = case_answer(case, page, request, ns, body, query or {})
        if reply is not None:
            return reply
    name = request.tag if request is not None else ""
    if page == "Locate.aspx":
        # A namespace that runs a repository or serves a case is located
        # where the client found it, as a server names its own address.
        return xml_reply("LocateOK", [
            ("RepositoryLocation", base if serving and base else "standin"), ("RepositoryName", "Stand-in repository"),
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
                    case = CASES.pop(ns, None)
                    if case is not None:
                        case.close()
                    for key in [k for k in QUEUES if k[0] == ns] + [k for k in TASKS if k[0] == ns]:
                        QUEUES.pop(key, None)
                        TASKS.pop(key, None)
                elif url.path == "/__ctl/case":
                    try:
                        case = Case(json.loads(body.decode()))
                    except KeyError as e:
                        self.send(400, {"Content-Type": "text/plain"}, b"the case needs %s" % str(e).encode())
                        return
                    except (ValueError, TypeError, AttributeError, sqlite3.Error) as e:
                        self.send(400, {"Content-Type": "text/plain"}, str(e).encode())
                        return
                    previous = CASES.pop(ns, None)
                    if previous is not None:
                        previous.close()
                    CASES[ns] = case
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
            self.send(*answer(page, None, ns, body, query))
            return
        try:
            request = ET.fromstring(body)
        except ET.ParseError:
            self.send(*dev_error(400, "The request is not XML"))
            return
        if request.tag != expected:
            self.send(*dev_error(400, "Unexpected request %s" % request.tag))
            return
        base = "http://%s/%s" % (self.headers.get("Host", "127.0.0.1"), ns) if ns else None
        self.send(*answer(page, request, ns, base=base))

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
