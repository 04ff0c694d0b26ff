// Preloaded into a load generator, spreads its connections to loopback over SOURCE_ADDRESSES
// (default 4) source addresses, 127.0.0.1 and up in turn, as that many browsers would come: a
// server that shares its places out per address then serves them as it serves browsers.
//   cc -shared -fPIC -O2 -o source-addresses.so source-addresses.c -ldl
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netinet/in.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <sys/socket.h>

typedef int (*ConnectFunction)(int, const struct sockaddr*, socklen_t);

int connect(int fd, const struct sockaddr* address, socklen_t length)
{
    static atomic_uint next;
    ConnectFunction real = (ConnectFunction)dlsym(RTLD_NEXT, "connect");
    if (address->sa_family == AF_INET && length >= sizeof(struct sockaddr_in)) {
        const struct sockaddr_in* to = (const struct sockaddr_in*)address;
        if (ntohl(to->sin_addr.s_addr) >> 24 == 127) {
            const char* wanted = getenv("SOURCE_ADDRESSES");
            unsigned count = wanted && atoi(wanted) > 0 ? (unsigned)atoi(wanted) : 4;
            struct sockaddr_in from = { .sin_family = AF_INET };
            from.sin_addr.s_addr = htonl(0x7f000001u + atomic_fetch_add(&next, 1) % count);
            // A socket bound already keeps its address; connect then goes on as it would.
            bind(fd, (const struct sockaddr*)&from, sizeof from);
        }
    }
    return real(fd, address, length);
}
