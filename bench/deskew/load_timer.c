/* load_timer.c: opens one shared library in a fresh plain C process and prints how long dlopen
 * took (milliseconds) and how many shared libraries the process then maps (the program itself
 * and the vDSO left out). Run by bench_load for each measurement. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static int Count(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    if (info->dlpi_name && info->dlpi_name[0] && !strstr(info->dlpi_name, "linux-vdso")) ++*(int*)data;
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    clock_gettime(CLOCK_MONOTONIC, &b);
    if (!lib) return 1;
    int mapped = 0;
    dl_iterate_phdr(Count, &mapped);
    printf("%.4f %d\n", (double)(b.tv_sec - a.tv_sec) * 1e3 + (double)(b.tv_nsec - a.tv_nsec) / 1e6, mapped);
    return 0;
}
