#!/usr/bin/env python3
"""tavrin-cli's sizes by count and by mail limit, pieces from .001, and the
--json report, run as a user's script would run them: through the program,
with the outputs read by json, base64, sha256sum and par2.

usage: cli_sizes_json_check.py TAVRIN_CLI"""

import json
import os
import subprocess
import sys
import tempfile

CLI = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def run(args, cwd=None):
    done = subprocess.run([CLI] + args, cwd=cwd, capture_output=True)
    return done.returncode, done.stdout, done.stderr


def report(args, cwd=None):
    """Runs with --json: stdout must be one JSON document and nothing else."""
    code, out, err = run(["--json"] + args, cwd)
    try:
        doc = json.loads(out.decode("utf-8"))
    except ValueError as e:
        failures.append(f"{args}: stdout is not one JSON document ({e}): {out[:200]!r} {err[:200]!r}")
        return code, {}
    check(doc.get("exit_code") == code, f"{args}: exit_code {doc.get('exit_code')} against {code}")
    for key in ("command", "outcome", "exit_code", "pieces", "written", "unreadable_lines", "recovery"):
        check(key in doc, f"{args}: key {key} missing")
    return code, doc


def sample(path, size):
    with open(path, "wb") as f:
        f.write(os.urandom(size))


def encoded_size(path):
    """A mail's size of the file: base64 -w 76 with CR LF line ends."""
    encoded = subprocess.run(["base64", "-w", "76", path], capture_output=True, check=True).stdout
    return len(encoded.replace(b"\n", b"\r\n"))


def pieces_in(folder, stem):
    return sorted(n for n in os.listdir(folder) if n.startswith(stem + ".") and n[len(stem) + 1:].isdigit())


with tempfile.TemporaryDirectory() as scratch:
    # N pieces: exactly N for sizes of at least N x (N - 1), dividing or not.
    for n in (2, 3, 7, 1000):
        for size in (n * (n - 1), n * 4099, n * 4099 + 1):
            folder = os.path.join(scratch, f"parts{n}_{size}")
            os.mkdir(folder)
            source = os.path.join(scratch, "data.bin")
            sample(source, size)
            code, doc = report(["split", "--no-checksums", "--parts", str(n), source, folder])
            row = f"--parts {n} of {size} bytes"
            check(code == 0 and doc.get("outcome") == "done", f"{row}: exit {code}")
            check(len(doc.get("pieces", [])) == n, f"{row}: {len(doc.get('pieces', []))} pieces in the report")
            check(len(pieces_in(folder, "data")) == n, f"{row}: {len(pieces_in(folder, 'data'))} pieces on disk")
            check(sum(p["size"] for p in doc.get("pieces", [])) == size, f"{row}: sizes do not add up")
            check(all(p["state"] == "OK" for p in doc.get("pieces", [])), f"{row}: a piece not OK")
    # A smaller file gives fewer pieces; a piece size beside --parts is a usage error.
    small = os.path.join(scratch, "small.bin")
    sample(small, 10)
    os.mkdir(os.path.join(scratch, "small"))
    code, doc = report(["split", "--parts", "7", small, os.path.join(scratch, "small")])
    check(code == 0 and len(doc.get("pieces", [])) == 5, f"7 pieces of 10 bytes: {code}, {doc.get('pieces')}")
    for args in (["--parts", "3", small, "100", scratch], ["--mail", "25MB", small, "100", scratch],
                 ["--parts", "3", "--mail", "25MB", small, scratch], ["--parts", "1", small, scratch],
                 ["--parts", "32768", small, scratch], ["--first", "2", small, "100", scratch]):
        code, _, _ = run(["split"] + args)
        check(code == 2, f"split {args}: exit {code}, not 2")

    # Pieces for a mail limit: the piece encoded plus 64 KiB fits the limit,
    # one byte more does not; so do the recovery files.
    for text, limit in (("10MB", 10000000), ("20MB", 20000000), ("25MB", 25000000), ("25M", 26214400)):
        folder = os.path.join(scratch, "mail" + text)
        os.mkdir(folder)
        source = os.path.join(scratch, "mail.bin")
        with open(source, "wb") as f:
            f.truncate(int(limit * 0.75) * 2 + 1000)  # three pieces
        args = ["split", "--mail", text, source, folder]
        if text == "10MB":
            args[1:1] = ["--recovery", "1"]
        code, doc = report(args)
        check(code == 0, f"--mail {text}: exit {code}")
        first = os.path.join(folder, "mail.000")
        piece = os.path.getsize(first)
        check(len(doc.get("pieces", [])) == 3, f"--mail {text}: {len(doc.get('pieces', []))} pieces")
        check(encoded_size(first) + 65536 <= limit, f"--mail {text}: a piece of {piece} bytes does not fit")
        with open(first, "ab") as f:
            f.write(b"x")
        check(encoded_size(first) + 65536 > limit, f"--mail {text}: {piece} + 1 bytes still fit")
        if text == "10MB":
            recovery = [p["path"] for p in doc.get("written", {}).get("recovery_files", [])]
            check(len(recovery) >= 2, f"--mail {text}: recovery files {recovery}")
            for path in recovery:
                check(encoded_size(path) + 65536 <= limit, f"--mail {text}: {path} does not fit the limit")
            os.remove(first)  # the grown piece: the recovery files rebuild it
            code, doc = report(["repair"] + [os.path.join(folder, n) for n in ("mail.000", "mail.001", "mail.002")])
            check(code == 0 and doc.get("pieces", [{}])[0].get("state") == "REBUILT", f"repair after --mail: {doc}")

    # Numbering from .001 round trip: batch text, sha256sum -c, par2 verify,
    # verify, repair and join, each of them reading the set from .001.
    folder = os.path.join(scratch, "one")
    os.mkdir(folder)
    source = os.path.join(scratch, "movie.avi")
    sample(source, 300000)
    with open(os.path.join(folder, "movie.000"), "wb") as f:
        f.write(b"an older set's first piece")
    code, doc = report(["split", "--first", "1", "--recovery", "1", "--remove-old-pieces", source, "100000", folder])
    check(code == 0, f"--first 1: exit {code}")
    names = [p["name"] for p in doc.get("pieces", [])]
    check(names == ["movie.001", "movie.002", "movie.003"], f"--first 1: pieces {names}")
    check(not os.path.exists(os.path.join(folder, "movie.000")), "the old movie.000 stayed after --remove-old-pieces")
    written = sorted(os.path.basename(p["path"]) for p in doc["written"]["checksum_files"] + doc["written"]["recovery_files"])
    check(written == ["movie.crc", "movie.par2", "movie.sha256", "movie.vol0+1.par2"], f"--first 1: files {written}")
    pieces = [os.path.join(folder, n) for n in names]
    code, out, _ = run(["batch", "movie.avi"] + names, cwd=folder)
    check(out == b'copy /b "movie.001"+"movie.002"+"movie.003" "movie.avi"\r\n', f"batch text {out!r}")
    check(subprocess.run(["sha256sum", "-c", "movie.sha256"], cwd=folder, capture_output=True).returncode == 0,
          "sha256sum -c")
    check(subprocess.run(["par2", "verify", "-q", "movie.par2"], cwd=folder, capture_output=True).returncode == 0,
          "par2 verify")
    code, doc = report(["verify"] + pieces)
    check(code == 0 and [p["state"] for p in doc.get("pieces", [])] == ["OK"] * 3, f"verify: {doc}")
    with open(pieces[1], "r+b") as f:
        f.write(b"damage")
    code, doc = report(["verify"] + pieces)
    check(code == 1 and doc.get("outcome") == "damaged", f"verify damaged: {code} {doc.get('outcome')}")
    check([p["state"] for p in doc.get("pieces", [])] == ["OK", "DAMAGED", "OK"], f"verify states {doc.get('pieces')}")
    check(doc.get("recovery") == {"verdict": "repairable"}, f"verify verdict {doc.get('recovery')}")
    code, doc = report(["repair"] + pieces)
    check(code == 0 and [p["state"] for p in doc.get("pieces", [])] == ["OK", "REBUILT", "OK"], f"repair: {doc}")
    target = os.path.join(scratch, "joined.avi")
    code, doc = report(["join", target] + pieces)
    check(code == 0 and doc.get("written", {}).get("target", {}).get("path") == target, f"join: {doc}")
    with open(target, "rb") as a, open(source, "rb") as b:
        check(a.read() == b.read(), "the joined file differs from the source")

    # A name that is not UTF-8 keeps its bytes under a second key.
    raw = os.path.join(scratch.encode(), b"caf\xe9.bin")
    with open(raw, "wb") as f:
        f.write(b"12345")
    done = subprocess.run([CLI.encode(), b"--json", b"split", b"--parts", b"2", raw, scratch.encode()],
                          capture_output=True)
    doc = json.loads(done.stdout.decode("utf-8"))
    first = doc["pieces"][0]
    check(first.get("name_hex") == b"caf\xe9.000".hex(), f"name_hex {first}")
    check(first.get("name") == "caf\ufffd.000", f"name {first}")

print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
