/* load_probe.c: a plain C host that links nothing of ours. It lists the shared libraries mapped
 * into it before libdorvane.so is opened, after dlopen, and after each AutoDeskewImage call on
 * the pages named after the library (each written to DEST), so that a test can see what the
 * library and its readers bring into a host, and how far each call raises the host's resident
 * high-water mark.
 *
 *   load_probe LIBRARY DEST [SOURCE ...]
 *
 * Output: a line "phase <name>" and then one line "lib <path>" per mapped library (the program
 * itself and the kernel's vDSO left out), for the phases "before", "open" and each source; before
 * each source's phase, "result <n>" and "growth <bytes>": the mark (reset before the call) less
 * the resident size before the call, or -1 where the mark cannot be reset. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static int Print(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    (void)data;
    if (info->dlpi_name && info->dlpi_name[0] && !strstr(info->dlpi_name, "linux-vdso"))
        printf("lib %s\n", info->dlpi_name);
    return 0;
}

static void List(const char* phase)
{
    printf("phase %s\n", phase);
    dl_iterate_phdr(Print, NULL);
    fflush(stdout);
}

/* VmRSS or VmHWM of this process in bytes, 0 when it cannot be read. */
static long long StatusBytes(const char* field)
{
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long long kb = 0;
    const size_t n = strlen(field);
    while (fgets(line, sizeof line, f))
        if (strncmp(line, field, n) == 0 && line[n] == ':') sscanf(line + n + 1, "%lld", &kb);
    fclose(f);
    return kb * 1024;
}

static int ResetMark(void)
{
    FILE* f = fopen("/proc/self/clear_refs", "w");
    if (!f) return 0;
    const int ok = fputs("5", f) >= 0;
    return fclose(f) == 0 && ok;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: load_probe LIBRARY DEST [SOURCE ...]\n");
        return 2;
    }
    List("before");
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    List("open");
    typedef int32_t (*Entry)(const char*, const char*, int32_t, int32_t, int32_t);
    Entry deskew = (Entry)dlsym(lib, "AutoDeskewImage");
    if (!deskew) return 1;
    for (int i = 3; i < argc; ++i) {
        const int reset = ResetMark();
        const long long before = StatusBytes("VmRSS");
        printf("result %d\n", (int)deskew(argv[i], argv[2], 10, 1, 0));
        const long long mark = StatusBytes("VmHWM");
        printf("growth %lld\n", reset ? (mark > before ? mark - before : 0) : -1);
        List(argv[i]);
    }
    return 0;
}
