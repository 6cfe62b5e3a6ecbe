#!/usr/bin/env python3
"""A disk that stops answering, for trying the scan against a real stalled read.

Serves one file, disk.img, from a FUSE file system of its own (spoken to
straight over /dev/fuse, no library), then backs a loop device with it: reads
of the loop device go to the block layer, then to this process. Reads of the
bytes from --stall-from on are held unanswered, as a drive that stopped
answering leaves a read waiting in the kernel, until SIGUSR1: then the disk
answers what it held and every read after. Every byte of block n (512-byte
blocks) is n's low byte.

    bench/scan/stalling-disk.py <mount folder> [--size-mib N] [--stall-from-mib N]

Needs root (mount, losetup). Prints the loop device, then serves until
SIGINT/SIGTERM, when it answers what it held, detaches the loop device and
unmounts, and ends once the kernel lets go of the file system.
"""
import argparse
import ctypes
import os
import signal
import struct
import subprocess
import sys

LOOKUP, FORGET, GETATTR, OPEN, READ, STATFS, RELEASE, FLUSH = 1, 2, 3, 14, 15, 17, 18, 25
INIT, OPENDIR, READDIR, RELEASEDIR, ACCESS, INTERRUPT, DESTROY, BATCH_FORGET = 26, 27, 28, 29, 34, 36, 38, 42
IN_HEADER = struct.Struct("<IIQQIIIHH")  # len opcode unique nodeid uid gid pid total_extlen padding
OUT_HEADER = struct.Struct("<IiQ")      # len error unique
ATTR = struct.Struct("<QQQQQQIIIIIIIIII")
ENOENT, ENOSYS = 2, 38
FILE_ID = 2


def attr(node, size):
    if node == 1:
        return ATTR.pack(1, 0, 0, 0, 0, 0, 0, 0, 0, 0o040755, 2, 0, 0, 0, 4096, 0)
    return ATTR.pack(FILE_ID, size, (size + 511) // 512, 0, 0, 0, 0, 0, 0, 0o100444, 1, 0, 0, 0, 4096, 0)


def block_bytes(offset, length):
    first, last = offset // 512, (offset + length + 511) // 512
    whole = b"".join(bytes([block & 0xFF]) * 512 for block in range(first, last))
    return whole[offset - first * 512:][:length]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mount")
    parser.add_argument("--size-mib", type=int, default=64)
    parser.add_argument("--stall-from-mib", type=int, default=16)
    args = parser.parse_args()
    size = args.size_mib << 20
    stall_from = args.stall_from_mib << 20

    image = os.path.join(os.path.realpath(args.mount), "disk.img")
    fuse = os.open("/dev/fuse", os.O_RDWR)
    libc = ctypes.CDLL(None, use_errno=True)
    options = f"fd={fuse},rootmode=40000,user_id=0,group_id=0,allow_other".encode()
    if libc.mount(b"stalling-disk", args.mount.encode(), b"fuse", 0, options) != 0:
        sys.exit(f"mount: {os.strerror(ctypes.get_errno())}")

    held = []   # (unique, offset, size) of reads not answered yet
    state = {"answering": False}

    def reply(unique, payload=b"", error=0):
        try:
            os.write(fuse, OUT_HEADER.pack(OUT_HEADER.size + len(payload), -error, unique) + payload)
        except OSError:
            pass  # the request was interrupted meanwhile

    def answer_held(*_):
        state["answering"] = True
        while held:
            unique, offset, length = held.pop(0)
            reply(unique, block_bytes(offset, length))
        print("stalling-disk: answered every held read", file=sys.stderr, flush=True)

    def stop(*_):
        # Nothing here may wait on the mount: this process is the one that answers it.
        answer_held()
        # The loop device was attached by a child; sysfs names it without touching the file system.
        for name in os.listdir("/sys/block"):
            try:
                with open(f"/sys/block/{name}/loop/backing_file") as backing:
                    if backing.read().strip() == image:
                        subprocess.Popen(["losetup", "-d", f"/dev/{name}"])
            except OSError:
                pass
        subprocess.Popen(["umount", "-l", args.mount])
        # Serving goes on until the kernel ends the connection, once nothing uses the mount.

    signal.signal(signal.SIGUSR1, answer_held)
    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGTERM, stop)

    def attach():
        loop = subprocess.run(["losetup", "-r", "-f", "--show", os.path.join(args.mount, "disk.img")],
                              capture_output=True, text=True, check=True).stdout.strip()
        print(loop, flush=True)

    attached = False
    while True:
        try:
            request = os.read(fuse, 1 << 21)
        except OSError:
            break  # unmounted
        if not request:
            break
        length, opcode, unique, node, _, _, _, _, _ = IN_HEADER.unpack_from(request)
        body = request[IN_HEADER.size:length]
        if opcode == INIT:
            major, minor, readahead, flags = struct.unpack_from("<IIII", body)
            reply(unique, struct.pack("<IIIIHHIIHHI7I", 7, min(minor, 31), 0, 0, 16, 12, 1 << 20, 1, 256, 0, 0,
                                      *([0] * 7)))
            if not attached:
                attached = True
                # The loop device opens the file through this very loop: attach from a child.
                if os.fork() == 0:
                    try:
                        attach()
                    finally:
                        os._exit(0)
        elif opcode == LOOKUP:
            name = body.split(b"\0")[0]
            if node == 1 and name == b"disk.img":
                reply(unique, struct.pack("<QQQQII", FILE_ID, 0, 0, 0, 0, 0) + attr(FILE_ID, size))
            else:
                reply(unique, error=ENOENT)
        elif opcode == GETATTR:
            reply(unique, struct.pack("<QII", 0, 0, 0) + attr(node, size))
        elif opcode in (OPEN, OPENDIR):
            reply(unique, struct.pack("<QII", 0, 1, 0))  # FOPEN_DIRECT_IO: every read comes here
        elif opcode == READ:
            _, offset, length = struct.unpack_from("<QQI", body)
            length = max(0, min(length, size - offset))
            if offset + length > stall_from and not state["answering"]:
                held.append((unique, offset, length))
                print(f"stalling-disk: holding a read of {length} bytes at {offset}", file=sys.stderr, flush=True)
            else:
                reply(unique, block_bytes(offset, length))
        elif opcode == READDIR:
            reply(unique)
        elif opcode in (RELEASE, RELEASEDIR, FLUSH, ACCESS):
            reply(unique)
        elif opcode == STATFS:
            reply(unique, struct.pack("<QQQQQIIII6I", 0, 0, 0, 0, 0, 4096, 255, 4096, 0, *([0] * 6)))
        elif opcode in (FORGET, BATCH_FORGET, INTERRUPT):
            pass  # no reply; an interrupted read stays held
        elif opcode == DESTROY:
            reply(unique)
            break
        else:
            reply(unique, error=ENOSYS)


if __name__ == "__main__":
    main()
