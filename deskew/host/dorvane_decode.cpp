// dorvane_decode.cpp: the helper program of libdorvane.so (see deskew/isolated_decode.h). In a
// process of its own it decodes DICOM, AVI and HD Photo files, enhanced metafiles, and the files
// the library's kit recognises but does not decode (camera RAW, WMF); it writes HD Photo files and
// fetches web addresses. It reads one request on its standard input, answers on its standard
// output and ends. The library starts it from beside its own file.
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
