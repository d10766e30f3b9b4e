#!/usr/bin/env python3
"""Counts the drawing requests a process sends to the X server over some seconds.

    xdraws.py PID SECONDS [SHM_OPCODE]

Traces the process's socket writes with strace and walks the X11 requests in them: PutImage,
CopyArea, PolyFillRectangle and MIT-SHM's PutImage (its major opcode as xdpyinfo tells it) are
drawing; queries (a window's attributes, the pointer, the focus) are not. Prints
"DRAWS_PER_SECOND WRITES_PER_SECOND"."""
import re
import subprocess
import sys
import tempfile

PUT_IMAGE, COPY_AREA, POLY_FILL_RECTANGLE = 72, 62, 70
SHM_PUT_IMAGE_MINOR = 3


def requests(data):
    """The (major, minor) opcodes of the requests in one write's bytes."""
    at = 0
    while at + 4 <= len(data):
        major, minor = data[at], data[at + 1]
        length = int.from_bytes(data[at + 2:at + 4], "little") * 4
        if length == 0:  # BIG-REQUESTS: the length follows in 32 bits
            if at + 8 > len(data):
                break
            length = int.from_bytes(data[at + 4:at + 8], "little") * 4
        if length < 4:
            break
        yield major, minor
        at += length


def main():
    pid, seconds = sys.argv[1], float(sys.argv[2])
    shm = int(sys.argv[3]) if len(sys.argv) > 3 else -1
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as trace:
        subprocess.run(["timeout", "-s", "INT", str(seconds), "strace", "-f", "-qq", "-xx", "-s", "4096",
                        "-e", "trace=writev,write,sendmsg", "-o", trace.name, "-p", pid],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        draws = writes = 0
        for line in trace:
            if "iov_base=" not in line and not line.split("(", 1)[0].strip().endswith("write"):
                continue
            chunks = re.findall(r'"((?:\\x[0-9a-f]{2})+)"', line)
            if not chunks:
                continue
            writes += 1
            data = bytes.fromhex("".join(chunks).replace("\\x", ""))
            for major, minor in requests(data):
                if major in (PUT_IMAGE, COPY_AREA, POLY_FILL_RECTANGLE) or (major == shm and minor == SHM_PUT_IMAGE_MINOR):
                    draws += 1
    print(f"{draws / seconds:.1f} {writes / seconds:.1f}")


if __name__ == "__main__":
    main()
