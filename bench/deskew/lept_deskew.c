/* lept_deskew.c: the field's usual deskew tool as a program, for timing against dorvane-host by a
 * fresh process per page: reads SRC, finds the skew and turns the page back with Leptonica's
 * pixFindSkewAndDeskew, writes DST in the format its extension names (1-bit TIFF as G4).
 *
 *   lept_deskew SRC DST      exit 0 when the page was written, 1 otherwise */
#include <leptonica/allheaders.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: lept_deskew SRC DST\n");
        return 2;
    }
    setMsgSeverity(L_SEVERITY_NONE);
    PIX* pixs = pixRead(argv[1]);
    if (!pixs) return 1;
    l_float32 angle = 0, conf = 0;
    PIX* pixd = pixFindSkewAndDeskew(pixs, 0, &angle, &conf);
    const int bad = !pixd || pixWriteImpliedFormat(argv[2], pixd, 0, 0) != 0;
    pixDestroy(&pixd);
    pixDestroy(&pixs);
    return bad;
}
