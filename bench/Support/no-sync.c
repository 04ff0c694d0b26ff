// Preloaded into a program so that its fsync and fdatasync calls return at once without writing
// anything to disk: run beside the same program syncing as it should, it shows how much of the
// program's wall time is the wait for the disk, which a peer that never syncs does not pay.
//   cc -shared -fPIC -O2 -o no-sync.so bench/Support/no-sync.c
//   LD_PRELOAD=./no-sync.so PROGRAM ...
int fsync(int fd)
{
    (void)fd;
    return 0;
}

int fdatasync(int fd)
{
    (void)fd;
    return 0;
}
