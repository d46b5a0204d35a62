/*
 * vkvod40.h - the sibling support library VkVod40.vkl: the stub writer and
 * the volume writer that the ArjEngine library (VkRov40) loads, by name from
 * its own folder, when it builds a self-extracting archive.
 *
 * The library is a module of its own: a 32-bit Windows DLL named
 * VkVod40.vkl (static runtime, system DLLs only) or a Linux shared object of
 * the same name.  It does not link the engine.  Every export uses the cdecl
 * calling convention under its plain name.  Records, callback types and
 * status codes are those of arjengine.h.
 *
 * Paths are ANSI strings with the backslash as separator, as the engine
 * passes them; on Linux the library maps backslashes to slashes at the
 * system call.
 *
 * ---- The stub file (GetSfxHead2) ------------------------------------------
 *
 * The stub is the program that starts a self-extracting archive: a Windows
 * console program on Windows, an ELF program on Linux, carried inside the
 * library.  SfxOptions selects its form:
 *
 *   StubKind     0 or 1: the plain stub, the program alone.  2 or more: the
 *                sealed-capable stub, the same program, which takes a
 *                configuration block when StubVariant asks for one.
 *   StubVariant  0 or 1: no seal, whatever the kind.  Any other value, with
 *                StubKind 2 or more: the stub is sealed (below).
 *   the rest     bytes 12 to 2331 are reserved: hosts set them to zero; the
 *                library reads none of them.
 *
 * A sealed stub file is, in this order:
 *   - the program (its size is VKVOD40_STUB_TRAILER's ProgramSize below);
 *   - the configuration block, VKVOD40_BLOCK_SIZE (6,967) bytes in three
 *     pieces of 3,556, 1,599 and 1,812 bytes.  GetSfxHead2 writes it in its
 *     template form: the first piece opens with the 16-byte signature
 *     "VkVod40 config\x1a\0" followed by StubKind and StubVariant (32-bit,
 *     little-endian); every other byte is zero.  The engine fills in the
 *     entry count, the recorded length and the integrity value and scrambles
 *     the three pieces when the archive behind the stub is complete;
 *   - the trailing area, VKVOD40_TRAILER_SIZE (28) bytes, which the engine
 *     copies unchanged: the 8-byte signature "VkVod40\x1a", then five 32-bit
 *     little-endian words: ProgramSize, the block size (6,967), StubKind,
 *     StubVariant and 0.  It lets the stub find its block from the end of
 *     its own file part.
 * A plain stub file is the program alone.
 *
 * The program, started from a finished self-extracting file (the stub, then
 * the archive), finds the end of its own image from its executable headers;
 * when the trailing area follows the block there, it unscrambles the block
 * and checks the recorded length and the integrity value over the whole
 * file, volumes included, before anything is written.  It then extracts the
 * archive behind it:
 *     PROGRAM [FOLDER] [-y] [-t | -l]
 * into FOLDER or the current folder (-y replaces existing files without
 * asking), or tests (-t) or lists (-l) it.  Exit codes: 0 done, 1 an entry
 * failed (CRC, data or write), 2 the file is refused (damaged, truncated,
 * longer than recorded, no archive), 3 a wrong command line, 4 stopped by
 * the user at a question.  A split file is read from its volumes (named as
 * below) in order; one that is missing is asked for on the console.
 *
 * ---- Volumes (ResizeFile) ---------------------------------------------------
 *
 * ResizeFile copies a finished file to its destination.  When the file is
 * longer than the volume size it is split: the first volume keeps the
 * destination's name, and volume n (n = 2, 3, ...) takes the destination's
 * name with its extension replaced by VolumeName's rule:
 *   - n - 1 below 100 and an extension present: the extension's first
 *     character followed by two digits:  SETUP.EXE, SETUP.E01, SETUP.E02,
 *     ... SETUP.E99;
 *   - otherwise n - 1 in three or more digits: SETUP.100, SETUP.101, ...,
 *     and, for a name without extension, SETUP, SETUP.001, SETUP.002, ...
 * Every volume but the last holds exactly volumeSize bytes; the volumes
 * joined in order give the file byte for byte.  Volumes left from an older,
 * longer split beyond the last one written are left alone.
 *
 * Removable drives: on Windows the destination is on a removable drive when
 * GetDriveTypeA of its drive's root answers DRIVE_REMOVABLE.  Linux has no
 * drive types: there a destination counts as removable when it lies below
 * one of the directories listed, separated by ':', in the environment
 * variable VKVOD40_REMOVABLE_ROOTS (native paths).
 */
#ifndef VKVOD40_H
#define VKVOD40_H

#include <stdint.h>

#include "arjengine.h"

#if defined(VKVOD40_BUILDING) && !defined(_WIN32)
#define VKVOD40_EXPORT __attribute__((visibility("default")))
#else
#define VKVOD40_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sizes of the parts of a sealed stub file. */
#define VKVOD40_BLOCK_SIZE 6967
#define VKVOD40_BLOCK_PIECE1 3556
#define VKVOD40_BLOCK_PIECE2 1599
#define VKVOD40_BLOCK_PIECE3 1812
#define VKVOD40_TRAILER_SIZE 28
#define VKVOD40_BLOCK_SIGNATURE "VkVod40 config\x1a"   /* 16 bytes with its zero */
#define VKVOD40_TRAILER_SIGNATURE "VkVod40\x1a"        /* 8 bytes, no zero */
/* The least of the archive a self-extracting program's first volume holds
 * behind the stub (see ResizeFile). */
#define VKVOD40_MIN_ARCHIVE_PART 1024

/* Writes the stub file at path (created or replaced) for options, which may
 * be null for the plain stub.  format must be 1, the only stub format.
 * Answers 1 when the file is complete; 0 when format is not 1, path is null
 * or the file cannot be written, and then no file is left at path. */
VKVOD40_EXPORT int32_t ARJAPI GetSfxHead2(const char *path, int32_t format, const SfxOptions *options);

/* Writes the file at source to destination, as one file when it is at most
 * volumeSize bytes long (or volumeSize is 0), otherwise as volumes of at
 * most volumeSize bytes named as above.  source is only read.
 *
 * For each file it is about to write, in order:
 *   - on a removable drive and from the second volume on, GetNextDiskProc is
 *     asked first with the volume's path and number (2, 3, ...): 0 cancels,
 *     any other answer goes on (no callback: go on);
 *   - SetFileNameProc is told (source, volume path);
 *   - when a file of that name exists, OkToReplaceProc is asked with the
 *     existing file's find data and the replacement's (the volume's name and
 *     size, the source's times and attributes): 1 keeps the existing file
 *     and ends the run with StatusCancelled, 2 cancels, any other answer
 *     replaces (no callback: replace).
 * After each piece written (at most 32,768 bytes, never across a volume's
 * end) SetSfxProgressProc gets the percentage of the whole file done and the
 * piece's size, and SetProgressProc the percentage of the current volume and
 * the same size; an answer of 0 from either cancels.  An empty source gives
 * one empty file and the reports (100, 0).
 *
 * A source that begins with a stub this library writes is a self-extracting
 * program: split, its first volume must hold the whole stub file (the
 * program, and for a sealed stub its block and trailing area) and
 * VKVOD40_MIN_ARCHIVE_PART (1,024) bytes of the archive behind it, so that
 * the program is whole and finds its archive.  A smaller volume size is
 * refused with StatusVolumeTooSmall before any file is written (a program
 * that fits one file whole is never refused).
 *
 * Returns 0 on success, else StatusFileError (source unreadable, a
 * destination file that cannot be created, source and destination the same
 * path), StatusVolumeTooSmall, StatusWriteShort (a write fails or comes
 * short), StatusNoMemory or StatusCancelled.  On a failure the file being written is deleted; on a
 * fixed drive so are the volumes written before it by this call (on a
 * removable drive they are on other disks and stay). */
VKVOD40_EXPORT int32_t ARJAPI ResizeFile(const char *source, const char *destination, uint32_t volumeSize);

/* Callback setters: each stores the pair for the following ResizeFile calls
 * (a null proc removes the callback) and returns user.  The callbacks are
 * called with their user pointer first. */
VKVOD40_EXPORT void *ARJAPI SetGetNextDiskProc(void *user, GetNextDiskProcFn proc);
VKVOD40_EXPORT void *ARJAPI SetOkToReplaceProc(void *user, OkToReplaceProcFn proc);
VKVOD40_EXPORT void *ARJAPI SetSetSfxProgressProc(void *user, SetSfxProgressProcFn proc);
VKVOD40_EXPORT void *ARJAPI SetSetProgressProc(void *user, SetProgressProcFn proc);
VKVOD40_EXPORT void *ARJAPI SetSetFileNameProc(void *user, SetFileNameProcFn proc);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VKVOD40_H */
