#!/usr/bin/env python3
"""Reads a word-index build from its files alone and checks them.

Usage: indexfiles_check.py BASE_FOLDER BUILD_ID

Every table is an array of packed little-endian rows: row sizes, the word
texts' order by UTF-16 code units, look-up ranges inside the tables they
point into, occurrence rows naming known documents, and each document's
word-wheel pair (rows grouped by word, in the order of the ".wrd" texts,
each word's rows as many as its occurrences in the document), no line file
in the wheel folder ("n.lin": a build writes none), and each block's places
file ("n.wpl") that names its block and passage tables as they are now:
every row of each document whose wheel it names as it is (a wheel without
image rows), against the bounds of the row's point among the wheel's points
and its passage marks against the document's passages holding its line
and the line before it on its page. Prints a summary line and
exits 0, or lists the faults on standard error and exits 1.
"""
import os
import struct
import sys

ROW_SIZES = {
    "text.idx": 1, "para.idx": 10, "page.idx": 4, "vtpage.idx": 8,
    "lookword.idx": 8, "looktext.idx": 8, "lookpara.idx": 8, "lookpage.idx": 8,
    "vtlkpage.idx": 8, "lookdoc.idx": 6, "lookvtim.idx": 1,
}
WIX_ROW = 14
WHEEL_ROW = 18


def cp1252(data):
    """Windows-1252 to text; the five undefined bytes stand for the same code points."""
    out = []
    for b in data:
        try:
            out.append(bytes([b]).decode("cp1252"))
        except UnicodeDecodeError:
            out.append(chr(b))
    return "".join(out)


class Checker:
    def __init__(self, base, build):
        self.base = base
        self.folder = os.path.join(base, str(build))
        self.faults = []

    def fault(self, text):
        if len(self.faults) < 50:
            self.faults.append(text)

    def read(self, name, folder=None):
        path = os.path.join(folder or self.folder, name)
        try:
            with open(path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            self.fault("missing " + path)
            return b""

    def rows(self, name, fmt, data=None):
        size = struct.calcsize(fmt)
        if data is None:
            data = self.read(name)
        if len(data) % size:
            self.fault("%s: %d bytes, not whole rows of %d" % (name, len(data), size))
        return [struct.unpack_from(fmt, data, k * size) for k in range(len(data) // size)]

    def word_text(self, offset):
        if offset >= len(self.text):
            return None
        end = self.text.find(b"\0", offset)
        if end < 0:
            return None
        return self.text[offset:end]

    def run(self):
        names = os.listdir(self.folder)
        for name in names:
            if name.endswith(".wir"):
                self.fault("raw block left behind: " + name)
        for name, size in ROW_SIZES.items():
            if name in names and os.path.getsize(os.path.join(self.folder, name)) % size:
                self.fault("%s is not whole rows of %d" % (name, size))

        self.text = self.read("text.idx")
        looktext = self.rows("looktext.idx", "<II")
        lookword = self.rows("lookword.idx", "<II")
        lookdoc = self.rows("lookdoc.idx", "<IH")
        para = self.rows("para.idx", "<IIH")
        page = self.rows("page.idx", "<I")
        vtpage = self.rows("vtpage.idx", "<II")

        # The words: known ids, texts inside "text.idx", UTF-16 order.
        if len(lookword) != len(looktext) + 1:
            self.fault("lookword.idx has %d rows for %d words" % (len(lookword), len(looktext)))
        self.texts = {}
        previous = None
        for k, (word_id, offset) in enumerate(looktext):
            raw = self.word_text(offset)
            if raw is None:
                self.fault("looktext row %d: text offset %d outside text.idx" % (k, offset))
                continue
            if not 1 <= word_id < len(lookword):
                self.fault("looktext row %d: word id %d has no lookword row" % (k, word_id))
            if word_id in self.texts:
                self.fault("word id %d twice" % word_id)
            self.texts[word_id] = raw
            text = cp1252(raw)
            if previous is not None and not previous < text:
                self.fault("looktext row %d: %r not after %r" % (k, text, previous))
            previous = text

        # Each word's occurrence rows inside its block; rows name known documents.
        blocks = {}
        occurrences = {}
        for word_id in range(1, len(lookword)):
            first, last = lookword[word_id]
            if (last + 1) & 0xFFFFFFFF == first:
                continue
            if last < first:
                self.fault("word %d: range %d..%d" % (word_id, first, last))
                continue
            block = word_id // 256 + 1
            if block not in blocks:
                blocks[block] = self.rows("%d.wix" % block, "<IIIH")
            rows = blocks[block]
            if last >= len(rows):
                self.fault("word %d: rows %d..%d past block %d of %d rows" % (word_id, first, last, block, len(rows)))
                continue
            for doc, _pos, _pos2, _page in rows[first:last + 1]:
                if not 0 < doc < len(lookdoc):
                    self.fault("word %d: document %d unknown" % (word_id, doc))
                key = (word_id, doc)
                occurrences[key] = occurrences.get(key, 0) + 1

        # Per-document ranges inside their tables.
        for name, table in (("lookpara.idx", para), ("lookpage.idx", page), ("vtlkpage.idx", vtpage)):
            look = self.rows(name, "<II")
            if len(look) != len(lookdoc):
                self.fault("%s has %d rows for %d documents" % (name, len(look), len(lookdoc)))
            for doc, (first, last) in enumerate(look):
                # Row 0 is no document; no rows: lastRow is firstRow - 1 in 32 bits.
                if doc == 0 or (last + 1) & 0xFFFFFFFF == first:
                    continue
                if last < first or last >= len(table):
                    self.fault("%s document %d: rows %d..%d of %d" % (name, doc, first, last, len(table)))

        # The word wheel of every document.
        wheel = os.path.join(self.base, "wheel")
        wheel_rows = 0
        for name in sorted(os.listdir(wheel)) if os.path.isdir(wheel) else []:
            if name.endswith(".lin"):
                self.fault("wheel folder: line file %s, which a build never writes" % name)
        for doc in range(1, len(lookdoc)):
            local_id = lookdoc[doc][0]
            if not os.path.exists(os.path.join(wheel, "%d.idx" % doc)):
                continue
            rows = self.rows("%d.idx" % doc, "<IIIIH", self.read("%d.idx" % doc, wheel))
            words = self.read("%d.wrd" % doc, wheel)
            if not words.endswith(b"\0\0\0") and words != b"\0\0":
                self.fault("wheel %d.wrd does not end with two zero bytes after its last word" % doc)
            texts = words[:-2].split(b"\0")[:-1] if len(words) > 2 else []
            runs = []
            for word_id, row_local, _pos, _pos2, _page in rows:
                if row_local != local_id:
                    self.fault("wheel %d: local id %d, document's is %d" % (doc, row_local, local_id))
                if runs and runs[-1][0] == word_id:
                    runs[-1][1] += 1
                else:
                    runs.append([word_id, 1])
            wheel_rows += len(rows)
            if len(runs) != len(texts):
                self.fault("wheel %d: %d words in rows, %d in .wrd" % (doc, len(runs), len(texts)))
            for (word_id, count), text in zip(runs, texts):
                if self.texts.get(word_id) != text:
                    self.fault("wheel %d: word %d is %r in the index, %r in .wrd" %
                               (doc, word_id, self.texts.get(word_id), text))
                elif occurrences.get((word_id, doc), 0) != count:
                    self.fault("wheel %d: word %r has %d rows, %d occurrences" %
                               (doc, text, count, occurrences.get((word_id, doc), 0)))

        lookpara = self.rows("lookpara.idx", "<II")
        places_files = 0
        for name in names:
            if name.endswith(".wpl"):
                places_files += self.check_places(name, wheel, para, lookpara)

        print("documents %d words %d occurrences %d wheel rows %d places files %d" %
              (len(lookdoc) - 1 if lookdoc else 0, len(looktext), sum(occurrences.values()), wheel_rows,
               places_files))
        return not self.faults

    @staticmethod
    def stamp(path):
        st = os.stat(path)
        return (st.st_size, st.st_mtime_ns, st.st_ino, st.st_dev)

    def check_places(self, name, wheel, para, lookpara):
        """1 when the places file names its block and passage tables as they are and was checked, else 0."""
        data = self.read(name)
        if len(data) < 128:
            self.fault("%s: %d bytes, shorter than its header" % (name, len(data)))
            return 0
        magic, version, header_size = struct.unpack_from("<8sII", data, 0)
        block_stamp = struct.unpack_from("<QqQQ", data, 16)
        para_stamp = struct.unpack_from("<QqQQ", data, 48)
        look_stamp = struct.unpack_from("<QqQQ", data, 80)
        row_count, doc_count, threshold_count, exception_count = struct.unpack_from("<IIII", data, 112)
        if magic != b"QVWPLACE" or version != 2 or header_size != 128:
            self.fault("%s: header %r version %d size %d" % (name, magic, version, header_size))
            return 0
        block_name = name[:-4] + ".wix"
        block_path = os.path.join(self.folder, block_name)
        if not os.path.exists(block_path):
            self.fault("%s: no block %s beside it" % (name, block_name))
            return 0
        if (block_stamp != self.stamp(block_path) or para_stamp != self.stamp(os.path.join(self.folder, "para.idx"))
                or look_stamp != self.stamp(os.path.join(self.folder, "lookpara.idx"))):
            return 0
        rows = self.rows(block_name, "<IIIH")
        # 2-byte rows, then on 4 bytes the documents (56 bytes each), the
        # thresholds (4 each) and the span exceptions (8 each).
        doc_table = (128 + 2 * row_count + 3) & ~3
        thresholds_at = doc_table + 56 * doc_count
        exceptions_at = thresholds_at + 4 * threshold_count
        if row_count != len(rows) or len(data) != exceptions_at + 8 * exception_count:
            self.fault("%s: %d rows for a block of %d, %d bytes for %d documents, %d thresholds, %d exceptions" %
                       (name, row_count, len(rows), len(data), doc_count, threshold_count, exception_count))
            return 0
        if any(data[128 + 2 * row_count:doc_table]):
            self.fault("%s: the padding after the rows is not zero" % name)
        thresholds = struct.unpack_from("<%dI" % threshold_count, data, thresholds_at)
        exceptions = {}
        previous = -1
        for k in range(exception_count):
            row, span = struct.unpack_from("<II", data, exceptions_at + 8 * k)
            if row <= previous or row >= row_count or span == 1 or span > 0xFFFF:
                self.fault("%s: exception %d: row %d (after %d) span %d" % (name, k, row, previous, span))
            previous = row
            exceptions[row] = span
        entries = {}
        previous = 0
        next_threshold = 0
        for k in range(doc_count):
            doc, wheel_count = struct.unpack_from("<II", data, doc_table + 56 * k)
            wheel_stamp = struct.unpack_from("<QqQQ", data, doc_table + 56 * k + 8)
            speech_count, first, count, reserved = struct.unpack_from("<IIII", data, doc_table + 56 * k + 40)
            if k and doc <= previous:
                self.fault("%s: document %d after %d" % (name, doc, previous))
            previous = doc
            if reserved != 0:
                self.fault("%s: document %d: reserved field %d" % (name, doc, reserved))
            if first != next_threshold or first + count > threshold_count or count > wheel_count >> 12:
                self.fault("%s: document %d: thresholds %d..%d of %d, %d wheel words" %
                           (name, doc, first, first + count, threshold_count, wheel_count))
                continue
            next_threshold = first + count
            own = thresholds[first:first + count]
            if list(own) != sorted(own):
                self.fault("%s: document %d: thresholds out of order" % (name, doc))
            entries[doc] = (wheel_count, wheel_stamp, speech_count, own)
        if next_threshold != threshold_count:
            self.fault("%s: %d thresholds, the documents name %d" % (name, threshold_count, next_threshold))
        # Each document's wheel points in order and passages, as their own files give them.
        placed = {}
        for doc, (wheel_count, wheel_stamp, speech_count, own) in entries.items():
            path = os.path.join(wheel, "%d.idx" % doc)
            if not os.path.exists(path) or self.stamp(path) != wheel_stamp:
                continue  # the document indexed again since: these places are stale, never read
            wheel_rows = self.rows("%d.idx" % doc, "<IIIIH", self.read("%d.idx" % doc, wheel))
            if any(r[4] != 0 for r in wheel_rows):
                self.fault("%s: document %d placed, its wheel has image rows" % (name, doc))
                continue
            points = sorted(r[2] for r in wheel_rows)
            speech = 0
            if doc < len(lookpara):
                first, last = lookpara[doc]
                if (last + 1) & 0xFFFFFFFF != first and first <= last < len(para):
                    speech = last + 1 - first
            if wheel_count != len(points) or speech_count != speech:
                self.fault("%s: document %d: %d wheel words for %d, %d passages for %d" %
                           (name, doc, wheel_count, len(points), speech_count, speech))
                continue
            placed[doc] = (points, own, para[first:last + 1] if speech else [])
        import bisect

        ends_of = {}

        def passage_of(doc, speech, line):
            # The first passage ending at or after the line, when it starts at or before it.
            if doc not in ends_of:
                ends_of[doc] = [end for _start, end, _kind in speech]
            k = bisect.bisect_left(ends_of[doc], line)
            return k if k < len(speech) and speech[k][0] <= line else None

        marks_of_line = {}
        for r, (doc, position, _pos2, _page) in enumerate(rows):
            code = struct.unpack_from("<H", data, 128 + 2 * r)[0]
            listed = code >> 12 & 1
            if listed != (r in exceptions) and (doc in entries or r in exceptions):
                self.fault("%s: row %d: span bit %d, %s" % (name, r, listed,
                                                           "listed" if r in exceptions else "not listed"))
            if doc not in placed:
                continue  # not in its table (its rows mean nothing), or stale
            # The low 12 bits of the lower bound, above them the count of the
            # document's thresholds at or below the position; bit 12: the
            # span listed, else 1.
            points, own, speech = placed[doc]
            lower = bisect.bisect_right(own, position) << 12 | (code & 0xFFF)
            span = exceptions.get(r, 0) if listed else 1
            want = (bisect.bisect_left(points, position), bisect.bisect_right(points, position))
            if (lower, lower + span) != want:
                self.fault("%s: row %d: places %d..%d, the wheel gives %d..%d" % (name, r, lower, lower + span, *want))
            # Bit 13: the line in no passage; bits 14-15 its passage less
            # the line before's on the page, 2 for more or not known so.
            line = position & ~0xFF
            key = (doc, line)
            if key not in marks_of_line:
                here = passage_of(doc, speech, line)
                if here is None:
                    marks_of_line[key] = (1, 0)
                else:
                    before = passage_of(doc, speech, line - 0x100) if line & 0xFF00 else None
                    marks_of_line[key] = (0, 2 if before is None else min(here - before, 2))
            if (code >> 13 & 1, code >> 14) != marks_of_line[key]:
                self.fault("%s: row %d: passage marks %d, %d, the passages give %d, %d" %
                           (name, r, code >> 13 & 1, code >> 14, *marks_of_line[key]))
        return 1


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    checker = Checker(argv[1], argv[2])
    ok = checker.run()
    for text in checker.faults:
        print(text, file=sys.stderr)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
