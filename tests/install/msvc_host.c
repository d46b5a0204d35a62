/*
 * A host built the way an MSVC project builds one: Microsoft's object format,
 * linked through the import library VkRov40.lib, without a C runtime.  It
 * attaches the archive named by ARJ_HOST_ARCHIVE, tests it and exits with 0
 * when every call succeeded.
 */
#include "arjengine.h"

__declspec(dllimport) unsigned long __stdcall GetEnvironmentVariableA(const char *name, char *buffer,
                                                                      unsigned long size);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

void __cdecl HostMain(void)
{
    char archive[260];
    unsigned long length = GetEnvironmentVariableA("ARJ_HOST_ARCHIVE", archive, sizeof archive);
    unsigned int code = 3;

    if (length > 0 && length < sizeof archive) {
        InitArcFile(archive);
        code = 1;
        if (GetArchiveStatus() == StatusOk) {
            TestArc();
            code = GetArchiveStatus() == StatusOk ? 0 : 2;
        }
        DoneArcFile();
    }
    ExitProcess(code);
}
