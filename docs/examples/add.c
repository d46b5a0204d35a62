/* Makes a new archive of files and folders, linked against the engine:
 *
 *     add ARCHIVE FOLDER NAME...
 *
 * Each NAME is read below FOLDER and stored under NAME (folders as folder
 * entries: the engine adds exactly the paths listed, so a host that wants a
 * folder's contents lists them too).  ARCHIVE must not exist yet.  Exits 0
 * when every name was added, else 1 with the engine's status.
 *
 * Build: cc -I include add.c -L lib -lVkRov40 -o add             (Linux)
 *        i686-w64-mingw32-gcc -I include add.c -L lib -lVkRov40 -o add.exe */
#include <stdio.h>
#include <string.h>

#include "arjengine.h"

static void ARJCALLBACK ShowName(void *user, const char *source, const char *stored) {
    (void)user;
    (void)source;
    /* The engine's form: a backslash in front and between folders. */
    const char *c;
    printf("Adding ");
    for (c = stored + 1; *c != '\0'; ++c) putchar(*c == '\\' ? '/' : *c);
    putchar('\n');
}

static int32_t ARJCALLBACK StopAtMissing(void *user, const char *path) {
    (void)user;
    fprintf(stderr, "add: %s: no such file\n", path);
    return 2; /* 1 would skip it and go on; 2 cancels: nothing is written */
}

int main(int argc, char **argv) {
    CompExtraFeatures features;
    FileMaskList list;
    uint32_t status;
    int i;

    if (argc < 4) {
        fprintf(stderr, "usage: add ARCHIVE FOLDER NAME...\n");
        return 2;
    }
    CreateArcFile(argv[1]);
    if ((status = GetArchiveStatus()) != StatusOk) {
        fprintf(stderr, "add: %s: cannot create (status %u)\n", argv[1], (unsigned)status);
        return 1;
    }
    SetSetFileNameProc(NULL, ShowName);
    SetSkipFileProc(NULL, StopAtMissing);

    /* Method 1 (the best compression; 0 stores, 4 is the fastest).  PathMode 1
     * stores the names as listed, relative to SourceBaseDir, where the files
     * are read (PathMode 0 would store the last component alone). */
    memset(&features, 0, sizeof features);
    features.CompressionMethod = 1;
    features.PathMode = 1;
    if (strlen(argv[2]) >= sizeof features.SourceBaseDir) {
        fprintf(stderr, "add: %s: the path is too long\n", argv[2]);
        return 1;
    }
    strcpy(features.SourceBaseDir, argv[2]);
    SetCompExtraFeatures(&features);

    InitFileMaskList(&list);
    for (i = 3; i < argc; ++i) {
        if (!AppendFileMask(argv[i], &list)) {
            fprintf(stderr, "add: out of memory\n");
            return 1;
        }
    }
    CompressFileMaskListArc(&list);
    DoneFileMaskList(&list);
    status = GetArchiveStatus();
    DoneArcFile();
    if (status != StatusOk) {
        fprintf(stderr, "add: %s: failed (status %u)\n", argv[1], (unsigned)status);
        return 1;
    }
    return 0;
}
