/* Extracts an archive, with the engine loaded at run time (no import library,
 * no link against the engine), through the PFN_ types of arjengine.h:
 *
 *     extract ARCHIVE FOLDER [MASK...]
 *
 * Every selected entry (all by default) goes below FOLDER with its stored
 * folders; FOLDER and the folders below it are created as needed.  A file
 * already there is kept: OkToReplaceProc answers 1.  (With OverwriteAll 0
 * and no OkToReplaceProc the engine would replace it without asking.)
 * Exits 0 when every entry came out, else 1 with the engine's status.
 *
 * Build: cc -I include extract.c -ldl -o extract          (Linux)
 *        i686-w64-mingw32-gcc -I include extract.c -o extract.exe
 * The library is looked for as the system looks for libraries: on Windows
 * VkRov40.dll beside the program first, on Linux libVkRov40.so.1 in the
 * loader's path (LD_LIBRARY_PATH, or where it is installed). */
#include <stdio.h>
#include <string.h>

#include "arjengine.h"

#ifdef _WIN32
#include <windows.h>
#define ENGINE_LIBRARY "VkRov40.dll"
static void *engine;
static int LoadEngine(void) { return (engine = (void *)LoadLibraryA(ENGINE_LIBRARY)) != NULL; }
static void *Find(const char *name) { return (void *)GetProcAddress((HMODULE)engine, name); }
#else
#include <dlfcn.h>
#define ENGINE_LIBRARY "libVkRov40.so.1"
static void *engine;
static int LoadEngine(void) { return (engine = dlopen(ENGINE_LIBRARY, RTLD_NOW)) != NULL; }
static void *Find(const char *name) { return dlsym(engine, name); }
#endif

static PFN_InitArcFile pInitArcFile;
static PFN_DoneArcFile pDoneArcFile;
static PFN_GetArchiveStatus pGetArchiveStatus;
static PFN_SetDecompExtraFeatures pSetDecompExtraFeatures;
static PFN_SetSetFileNameProc pSetSetFileNameProc;
static PFN_SetOkToReplaceProc pSetOkToReplaceProc;
static PFN_InitFileMaskList pInitFileMaskList;
static PFN_AppendFileMask pAppendFileMask;
static PFN_DoneFileMaskList pDoneFileMaskList;
static PFN_ExtractFileMaskListArc pExtractFileMaskListArc;

static void ARJCALLBACK ShowName(void *user, const char *source, const char *destination) {
    (void)user;
    (void)destination;
    /* The engine's form: a backslash in front and between folders. */
    const char *c;
    printf("Extracting ");
    for (c = source + 1; *c != '\0'; ++c) putchar(*c == '\\' ? '/' : *c);
    putchar('\n');
}

static int32_t ARJCALLBACK KeepExisting(void *user, const FindDataRecord *existing,
                                        const FindDataRecord *replacement) {
    (void)user;
    (void)replacement;
    printf("  %s exists: kept\n", existing->FileName);
    return 1; /* 0 replace, 1 keep and skip, 2 cancel the run */
}

int main(int argc, char **argv) {
    DecompExtraFeatures options;
    FileMaskList masks;
    uint32_t status;
    int i;

    if (argc < 3) {
        fprintf(stderr, "usage: extract ARCHIVE FOLDER [MASK...]\n");
        return 2;
    }
    if (!LoadEngine()) {
        fprintf(stderr, "extract: cannot load %s\n", ENGINE_LIBRARY);
        return 1;
    }
    pInitArcFile = (PFN_InitArcFile)Find("InitArcFile");
    pDoneArcFile = (PFN_DoneArcFile)Find("DoneArcFile");
    pGetArchiveStatus = (PFN_GetArchiveStatus)Find("GetArchiveStatus");
    pSetDecompExtraFeatures = (PFN_SetDecompExtraFeatures)Find("SetDecompExtraFeatures");
    pSetSetFileNameProc = (PFN_SetSetFileNameProc)Find("SetSetFileNameProc");
    pSetOkToReplaceProc = (PFN_SetOkToReplaceProc)Find("SetOkToReplaceProc");
    pInitFileMaskList = (PFN_InitFileMaskList)Find("InitFileMaskList");
    pAppendFileMask = (PFN_AppendFileMask)Find("AppendFileMask");
    pDoneFileMaskList = (PFN_DoneFileMaskList)Find("DoneFileMaskList");
    pExtractFileMaskListArc = (PFN_ExtractFileMaskListArc)Find("ExtractFileMaskListArc");
    if (!pInitArcFile || !pDoneArcFile || !pGetArchiveStatus || !pSetDecompExtraFeatures ||
        !pSetSetFileNameProc || !pSetOkToReplaceProc || !pInitFileMaskList || !pAppendFileMask ||
        !pDoneFileMaskList || !pExtractFileMaskListArc) {
        fprintf(stderr, "extract: %s lacks an export\n", ENGINE_LIBRARY);
        return 1;
    }

    pInitArcFile(argv[1]);
    if ((status = pGetArchiveStatus()) != StatusOk) {
        fprintf(stderr, "extract: %s: cannot open (status %u)\n", argv[1], (unsigned)status);
        return 1;
    }
    /* Callbacks after InitArcFile, which clears them. */
    pSetSetFileNameProc(NULL, ShowName);
    pSetOkToReplaceProc(NULL, KeepExisting);

    /* PathMode 2: each entry under its whole stored path (0: the name alone).
     * OutputDir is the folder; SetOutputPath(path) would set the same. */
    memset(&options, 0, sizeof options);
    options.PathMode = 2;
    options.OverwriteAll = 0;
    if (strlen(argv[2]) >= sizeof options.OutputDir) {
        fprintf(stderr, "extract: %s: the path is too long\n", argv[2]);
        return 1;
    }
    strcpy(options.OutputDir, argv[2]);
    pSetDecompExtraFeatures(&options);

    pInitFileMaskList(&masks);
    if (argc == 3) pAppendFileMask("*.*", &masks);
    for (i = 3; i < argc; ++i) pAppendFileMask(argv[i], &masks);
    pExtractFileMaskListArc(&masks);
    pDoneFileMaskList(&masks);
    status = pGetArchiveStatus();
    pDoneArcFile();
    if (status != StatusOk) {
        fprintf(stderr, "extract: %s: failed (status %u)\n", argv[1], (unsigned)status);
        return 1;
    }
    return 0;
}
