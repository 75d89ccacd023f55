#!/usr/bin/python3
"""A stand-in for a network share: a read-only FUSE pass-through of a local
folder that answers every request after a delay, as a NAS over SMB or NFS
answers after a round trip. The kernel keeps nothing: no page cache
(direct_io), no attributes and no names (timeouts 0), so every open, stat,
read and listing reaches this process. Requests are answered by several
threads at once, as a server answers many clients.

Usage: share_standin.py <folder> <mount point> [delay in ms, default 1]
Runs in the foreground until the mount point is unmounted
(fusermount -u <mount point>)."""

import errno
import os
import stat
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class DelayedPassThrough(Operations):
    def __init__(self, root, delay):
        self.root = os.path.realpath(root)
        self.delay = delay

    def __call__(self, op, *args):
        # Every request the kernel sends costs one round trip.
        time.sleep(self.delay)
        if not hasattr(self, op):
            raise FuseOSError(errno.ENOSYS)
        try:
            return getattr(self, op)(*args)
        except OSError as e:
            raise FuseOSError(e.errno or errno.EIO)

    def real(self, path):
        return self.root + path

    @staticmethod
    def attributes(st):
        keys = ("st_mode", "st_ino", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime",
                "st_mtime", "st_ctime")
        return {k: getattr(st, k) for k in keys}

    def getattr(self, path, fh=None):
        st = os.fstat(fh) if fh is not None else os.lstat(self.real(path))
        return self.attributes(st)

    def readlink(self, path):
        return os.readlink(self.real(path))

    def opendir(self, path):
        if not os.path.isdir(self.real(path)):
            raise FuseOSError(errno.ENOTDIR)
        os.listdir(self.real(path))  # refuses a folder that may not be read
        return 0

    def readdir(self, path, fh):
        # A share tells each entry's kind with its name (SMB's directory
        # query, NFS's READDIRPLUS), so the client needs no request per entry.
        yield ".", {"st_mode": stat.S_IFDIR}, 0
        yield "..", {"st_mode": stat.S_IFDIR}, 0
        with os.scandir(self.real(path)) as entries:
            for e in entries:
                st = e.stat(follow_symlinks=False)
                yield e.name, {"st_mode": stat.S_IFMT(st.st_mode), "st_ino": st.st_ino}, 0

    def releasedir(self, path, fh):
        return 0

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return os.open(self.real(path), os.O_RDONLY | os.O_NONBLOCK)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0

    def statfs(self, path):
        sv = os.statvfs(self.real(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
                "f_flag", "f_frsize", "f_namemax")
        return {k: getattr(sv, k) for k in keys}

    def access(self, path, amode):
        if not os.access(self.real(path), amode):
            raise FuseOSError(errno.EACCES)
        return 0


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    delay = (float(sys.argv[3]) if len(sys.argv) == 4 else 1.0) / 1000
    FUSE(DelayedPassThrough(sys.argv[1], delay), sys.argv[2], foreground=True, nothreads=False,
         ro=True, use_ino=True, direct_io=True, attr_timeout=0, entry_timeout=0,
         negative_timeout=0, fsname="sondrel-share")


if __name__ == "__main__":
    main()
