/* Makes a self-extracting program of an existing archive, linked against the
 * engine:
 *
 *     make_sfx ARCHIVE PROGRAM [VOLUME_BYTES]
 *
 * The program is the stub of VkVod40.vkl followed by the archive; run, it
 * extracts into the current folder or the one given (PROGRAM [FOLDER] [-y]
 * [-t | -l]).  With VOLUME_BYTES it is split into PROGRAM, then the same
 * name with .e01, .e02, ... (from an .exe name).  VkVod40.vkl must lie
 * beside the engine library: the engine loads it from its own folder only.
 * The archive stays as it is.  Exits 0 when the program was made, else 1
 * with the engine's status.
 *
 * Build: cc -I include make_sfx.c -L lib -lVkRov40 -o make_sfx     (Linux)
 *        i686-w64-mingw32-gcc -I include make_sfx.c -L lib -lVkRov40 -o make_sfx.exe */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "arjengine.h"

int main(int argc, char **argv) {
    SfxOptions options;
    uint32_t status;

    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: make_sfx ARCHIVE PROGRAM [VOLUME_BYTES]\n");
        return 2;
    }
    InitArcFile(argv[1]);
    if ((status = GetArchiveStatus()) != StatusOk) {
        fprintf(stderr, "make_sfx: %s: cannot open (status %u)\n", argv[1], (unsigned)status);
        return 1;
    }
    /* StubKind 2 with StubVariant 2: the sealed stub, which checks the whole
     * file (volumes too) before it writes anything; 0 and 0 give the plain
     * stub without that check.  Every other byte stays zero. */
    memset(&options, 0, sizeof options);
    options.StubKind = 2;
    options.StubVariant = 2;
    options.VolumeSize = argc == 4 ? (uint32_t)strtoul(argv[3], NULL, 10) : 0; /* 0: one file */
    CreateExeArc(argv[2], &options);
    status = GetArchiveStatus();
    DoneArcFile();
    if (status == StatusNotFound) {
        fprintf(stderr, "make_sfx: VkVod40.vkl was not found beside the engine library\n");
        return 1;
    }
    if (status == StatusVolumeTooSmall) {
        fprintf(stderr, "make_sfx: the volume size is too small for the program\n");
        return 1;
    }
    if (status != StatusOk) {
        fprintf(stderr, "make_sfx: %s: failed (status %u)\n", argv[2], (unsigned)status);
        return 1;
    }
    printf("Made %s\n", argv[2]);
    return 0;
}
