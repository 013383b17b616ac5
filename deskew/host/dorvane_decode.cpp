// dorvane_decode.cpp: the helper program that decodes DICOM, AVI and HD Photo files for
// libdorvane.so in a process of its own (see deskew/isolated_decode.h). It reads one request on
// its standard input, answers on its standard output and ends.
#include "deskew/isolated_decode.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--decode") != 0) {
        std::fprintf(stderr, "dorvane-decode is started by libdorvane.so; it is not meant to be run by hand\n");
        return 2;
    }
    return dorvane::RunDecodeHelper(0, 1);
}
