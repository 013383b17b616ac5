/* moving_host.c: a plain C host that opens libdorvane.so by the name it is given (a relative one
 * too), then changes its working folder, and only then straightens one page, so that a test can
 * see which decoding helper the library starts.
 *
 *   moving_host LIBRARY FOLDER SOURCE DEST
 *
 * Prints the result of the call; exits 0 when it gave 1, 1 when it gave -1, 2 when the library,
 * its entry point or the folder cannot be had. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

typedef int32_t (*DeskewFn)(const char*, const char*, int32_t, int32_t, int32_t);

int main(int argc, char** argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: moving_host LIBRARY FOLDER SOURCE DEST\n");
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    DeskewFn fn = (DeskewFn)dlsym(lib, "AutoDeskewImage");
    if (!fn || chdir(argv[2]) != 0) return 2;
    const int32_t result = fn(argv[3], argv[4], 10, 1, 1);
    printf("%d\n", (int)result);
    fflush(stdout);
    return result == 1 ? 0 : 1;
}
