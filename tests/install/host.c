/*
 * A small C host linked against the engine at build time (through the
 * import library on Windows, -lVkRov40 on Linux), as a host developer links
 * it from an installed tree or a release archive.
 *
 * Usage: host ARCHIVE VERSION [MODULE...]
 * Checks that the header is of VERSION, lists ARCHIVE and tests it; on
 * Windows it also checks that each MODULE (a file beside the program) has a
 * version resource of VERSION naming the product.  Exit code 0 when all
 * holds, 1 otherwise, with the reason on standard error.
 */
#include <stdio.h>
#include <string.h>

#include "arjengine.h"

#ifdef _WIN32
#include <windows.h>
#include <stdlib.h>
#endif

static int Fail(const char *what, const char *subject)
{
    fprintf(stderr, "host: %s: %s\n", subject, what);
    return 1;
}

#ifdef _WIN32
/* The version resource of the file `name` in the program's folder. */
static int CheckVersionResource(const char *name)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, path, sizeof path);
    char *cut;
    DWORD handle = 0, size;
    void *data;
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT fixedSize = 0;
    char *product = NULL;
    UINT productSize = 0;
    int ok;

    if (length == 0 || length >= sizeof path) return Fail("no program path", name);
    cut = strrchr(path, '\\');
    if (cut == NULL || strlen(name) >= sizeof path - (size_t)(cut + 1 - path)) return Fail("path too long", name);
    strcpy(cut + 1, name);

    size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0) return Fail("no version resource", path);
    data = malloc(size);
    if (data == NULL) return Fail("out of memory", name);
    ok = GetFileVersionInfoA(path, 0, size, data) &&
         VerQueryValueA(data, "\\", (void **)&fixed, &fixedSize) && fixedSize >= sizeof *fixed &&
         VerQueryValueA(data, "\\StringFileInfo\\040904B0\\ProductName", (void **)&product, &productSize);
    if (!ok) {
        free(data);
        return Fail("version resource unreadable", path);
    }
    if (HIWORD(fixed->dwFileVersionMS) != ARJENGINE_VERSION_MAJOR ||
        LOWORD(fixed->dwFileVersionMS) != ARJENGINE_VERSION_MINOR ||
        HIWORD(fixed->dwFileVersionLS) != ARJENGINE_VERSION_PATCH)
        ok = 0;
    if (strcmp(product, "ArjEngine") != 0) ok = 0;
    printf("%s: file version %u.%u.%u, product %s\n", name, (unsigned)HIWORD(fixed->dwFileVersionMS),
           (unsigned)LOWORD(fixed->dwFileVersionMS), (unsigned)HIWORD(fixed->dwFileVersionLS), product);
    free(data);
    return ok ? 0 : Fail("version resource does not match the header", path);
}
#endif

int main(int argc, char **argv)
{
    char path[260];
    size_t i;
    FileMaskList masks;
    ArcFileList entries;
    const ArcFileItem *item;
    int failed = 0;
    int count;

    if (argc < 3) {
        fprintf(stderr, "usage: host ARCHIVE VERSION [MODULE...]\n");
        return 2;
    }
    if (strcmp(argv[2], ARJENGINE_VERSION_STRING) != 0) return Fail("the header is of another version", argv[2]);
    printf("arjengine.h %s\n", ARJENGINE_VERSION_STRING);

    /* The engine takes backslashes on both systems. */
    if (strlen(argv[1]) >= sizeof path) return Fail("path too long", argv[1]);
    for (i = 0; argv[1][i] != '\0'; ++i) path[i] = argv[1][i] == '/' ? '\\' : argv[1][i];
    path[i] = '\0';

    InitArcFile(path);
    if (GetArchiveStatus() != StatusOk) {
        DoneArcFile();
        return Fail("cannot be attached", argv[1]);
    }
    InitFileMaskList(&masks);
    AppendFileMask("*.*", &masks);
    InitArcFileList(&entries);
    BuildArcFileList(&entries, &masks);
    count = entries.Count;
    if (GetArchiveStatus() != StatusOk || count == 0) failed = Fail("listing failed", argv[1]);
    for (item = entries.Head; item != NULL; item = item->Next)
        printf("%10lu  %s\n", (unsigned long)item->OriginalSize, item->Name);
    DoneArcFileList(&entries);
    DoneFileMaskList(&masks);
    if (!failed) {
        TestArc();
        if (GetArchiveStatus() != StatusOk) failed = Fail("the test failed", argv[1]);
    }
    DoneArcFile();

#ifdef _WIN32
    {
        int m;
        for (m = 3; m < argc; ++m) failed |= CheckVersionResource(argv[m]);
    }
#endif
    if (!failed) printf("host: %d entries listed and tested\n", count);
    return failed;
}
