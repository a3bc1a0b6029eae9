"""Reading the UTF-8 exports the way their users do (a JSON reader line by
line, a CSV reader) and checking them against the simulator's ground truth:
every line whole, every field exactly what the reply held."""

import csv
import io
import json
import re

import harness
from harness import ground_truth

JSONL_FILE = "已去重复.jsonl"
CSV_FILE = "已去重复.csv"
SETTINGS_FILE = "feed-collector.ini"
KEYS = ["user_name", "user_id", "photo_id", "caption", "time", "url",
        "collected_at"]
COLLECTED_AT = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d\Z")


def expected_fields(item):
    """What the exports hold for a delivered item of the ground truth: its
    string fields as the reply's JSON text decodes, its ids, and the
    record file's address."""
    reply = item["reply"]
    return {
        "user_name": json.loads('"%s"' % reply["user_name"]),
        "user_id": reply["user_id"],
        "photo_id": reply["photo_id"],
        "caption": json.loads('"%s"' % reply["caption"]),
        "time": json.loads('"%s"' % reply["time"]),
        "url": item["stored"]["main_mv_url"],
    }


def served(simulators):
    """photo_id -> expected fields, of every item the simulators served."""
    known = {}
    for simulator in simulators:
        for item in ground_truth.delivered_items(simulator.truth()):
            known.setdefault(item["stored"]["photo_id"], expected_fields(item))
    return known


def read_jsonl(data):
    """The records of a JSON Lines export, each line parsed by itself."""
    data = data or b""
    if data and not data.endswith(b"\n"):
        raise harness.Failure("the JSON Lines file ends in a cut line: %r" %
                              data[-200:])
    records = []
    for number, line in enumerate(data.split(b"\n")[:-1], start=1):
        try:
            record = json.loads(line.decode("utf-8"))
        except ValueError as error:
            raise harness.Failure("JSON line %d does not parse (%s): %r" % (
                number, error, line[:200]))
        if list(record) != KEYS:
            raise harness.Failure("JSON line %d has the keys %s" % (
                number, list(record)))
        records.append(record)
    return records


def read_csv(data):
    """The records of a CSV export as a CSV reader gives them, its ids
    taken out of their ="..." formulas."""
    data = data or b""
    if not data:
        return []
    if not data.startswith(b"\xef\xbb\xbf" + ",".join(KEYS).encode() +
                           b"\r\n"):
        raise harness.Failure("the CSV file lacks its BOM and header: %r" %
                              data[:100])
    if not data.endswith(b"\r\n"):
        raise harness.Failure("the CSV file ends in a cut line: %r" %
                              data[-200:])
    reader = csv.reader(io.StringIO(data.decode("utf-8-sig"), newline=""),
                        strict=True)
    rows = list(reader)
    records = []
    for row in rows[1:]:
        if len(row) != len(KEYS):
            raise harness.Failure("a CSV row of %d fields: %r" % (len(row),
                                                                  row))
        record = dict(zip(KEYS, row))
        for key in ("user_id", "photo_id"):
            match = re.fullmatch(r'="(.*)"', record[key], re.S)
            if not match:
                raise harness.Failure("a CSV id that is no formula: %r" %
                                      record[key])
            record[key] = match.group(1).replace('""', '"')
        records.append(record)
    return records


def checked_ids(records, known, what):
    """The photo_ids of |records|, after checking that each record is the
    whole of a served item."""
    ids = []
    for number, record in enumerate(records, start=1):
        photo_id = record["photo_id"]
        if photo_id not in known:
            raise harness.Failure("%s record %d is no served item: %r" % (
                what, number, record))
        fields = {k: v for k, v in record.items() if k != "collected_at"}
        if fields != known[photo_id]:
            raise harness.Failure("%s record %d is not what was served: %r, "
                                  "not %r" % (what, number, fields,
                                              known[photo_id]))
        if not COLLECTED_AT.match(record["collected_at"]):
            raise harness.Failure("%s record %d collected at %r" % (
                what, number, record["collected_at"]))
        ids.append(photo_id)
    return ids


def export_ids(program, simulators):
    """The photo_ids of the JSON Lines file and of the CSV file beside the
    program, each checked line by line against what |simulators|
    served."""
    known = served(simulators)
    return (checked_ids(read_jsonl(program.file_bytes(JSONL_FILE)), known,
                        "JSON Lines"),
            checked_ids(read_csv(program.file_bytes(CSV_FILE)), known, "CSV"))
