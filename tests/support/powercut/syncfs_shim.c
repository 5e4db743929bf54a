/* Preloaded into a program under the power-cut simulator. syncfs(2) makes the
 * whole file system durable, but the kernel never tells a FUSE file system
 * about it: after the real call, the simulator whose control socket is in
 * VELTRA_POWERCUT_SOCKET is told "sync". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int syncfs(int fd) {
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "syncfs");
    const int r = real ? real(fd) : 0;
    const char* path = getenv("VELTRA_POWERCUT_SOCKET");
    if (!path || !*path)
        return r;
    /* The kernel's answer on a FUSE mount says nothing of the simulated disk
     * (it reports writeback errors of shared mappings the simulator never
     * refused): the simulator's answer is the one that counts. */
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path);
    int ok = -1;
    if (connect(s, (struct sockaddr*)&addr, sizeof addr) == 0 && write(s, "sync\n", 5) == 5) {
        char answer[8] = {0};
        if (read(s, answer, 3) == 3 && memcmp(answer, "ok\n", 3) == 0)
            ok = 0;
    }
    close(s);
    return ok;
}
