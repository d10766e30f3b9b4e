#!/usr/bin/env python3
"""Counts the drawing requests a process sends to the X server over some seconds.

    xdraws.py PID SECONDS [SHM_OPCODE [WINDOW]]

Traces the process's socket writes with strace and walks the X11 requests in them: PutImage,
CopyArea, PolyFillRectangle and MIT-SHM's PutImage (its major opcode as xdpyinfo tells it) are
drawing; queries (a window's attributes, the pointer, the focus) are not. Given a WINDOW, only
drawing into drawables of that window's X client counts: a plug-in's editor has an X connection
of its own, so a host that keeps drawing its own clocks and meters is left out. Prints
"DRAWS_PER_SECOND WRITES_PER_SECOND"."""
import re
import subprocess
import sys
import tempfile

PUT_IMAGE, COPY_AREA, POLY_FILL_RECTANGLE = 72, 62, 70
SHM_PUT_IMAGE_MINOR = 3
# Xvfb's and Xorg's default: 256 clients, each owning the ids under its own base.
RESOURCE_ID_MASK = 0x1FFFFF


def requests(data):
    """The (major, minor, drawable) of the requests in one write's bytes (drawable: the request's
    first resource id, CopyArea's destination)."""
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
        where = at + (8 if major == COPY_AREA else 4)
        yield major, minor, int.from_bytes(data[where:where + 4], "little")
        at += length


def main():
    pid, seconds = sys.argv[1], float(sys.argv[2])
    shm = int(sys.argv[3]) if len(sys.argv) > 3 else -1
    client = int(sys.argv[4], 0) & ~RESOURCE_ID_MASK if len(sys.argv) > 4 else None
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
            for major, minor, drawable in requests(data):
                if client is not None and drawable & ~RESOURCE_ID_MASK != client:
                    continue
                if major in (PUT_IMAGE, COPY_AREA, POLY_FILL_RECTANGLE) or (major == shm and minor == SHM_PUT_IMAGE_MINOR):
                    draws += 1
    print(f"{draws / seconds:.1f} {writes / seconds:.1f}")


if __name__ == "__main__":
    main()
