"""The engine's records, callback types and exports as ctypes declarations.

The records are the packed ones of arjengine.h; on 64-bit Linux they keep
their field order with pointer-sized pointers, which ctypes lays out the same
way.  Every export is cdecl.
"""
import ctypes
import ctypes.util
import os
from ctypes import (CFUNCTYPE, POINTER, Structure, c_char, c_char_p, c_int32, c_int64, c_uint8,
                    c_uint16, c_uint32, c_uint64, c_void_p)

LIBRARY_NAME = "libVkRov40.so.1"


class MaskNode(Structure):
    _pack_ = 1


MaskNode._fields_ = [
    ("MaskDir", c_char_p),
    ("MaskName", c_char * 256),
    ("MaskExt", c_char * 256),
    ("Next", POINTER(MaskNode)),
]


class FileMaskList(Structure):
    _pack_ = 1
    _fields_ = [("Head", POINTER(MaskNode)), ("Tail", POINTER(MaskNode))]


class ArcFileItem(Structure):
    _pack_ = 1


ArcFileItem._fields_ = [
    ("Next", POINTER(ArcFileItem)),
    ("Name", c_char * 272),
    ("NameLength", c_int32),
    ("CompressedSize", c_uint64),
    ("OriginalSize", c_uint64),
    ("DosStamp", c_uint32),
    ("Attributes", c_uint32),
    ("MinVersion", c_int32),
    ("FileCrc", c_uint32),
    ("HostOs", c_int32),
    ("Method", c_int32),
    ("CommentLength", c_int32),
    ("Comment", POINTER(c_char)),
    ("Garbled", c_int32),
    ("Valid", c_int32),
    ("Reserved336", c_uint8 * 4),
    ("HeaderPos", c_uint64),
    ("Flags", c_uint32),
    ("FirstChapter", c_uint8),
    ("LastChapter", c_uint8),
    ("ChapterLabel", c_uint8),
    ("Pieces", c_uint8),
    ("FirstVolume", c_uint16),
    ("LastVolume", c_uint16),
    ("Reserved360", c_uint8 * 8),
    ("HeaderLength", c_int32),
    ("Reserved372", c_uint8 * 68),
    ("HostMethod", c_int32),
    ("Reserved444", c_uint8 * 44),
]


class ArcFileList(Structure):
    _pack_ = 1
    _fields_ = [("Count", c_int32), ("Head", POINTER(ArcFileItem)), ("Tail", POINTER(ArcFileItem))]


class ArchiveInfo(Structure):
    _pack_ = 1
    _fields_ = [
        ("InfoKind", c_int32),
        ("InfoMinVersion", c_int32),
        ("Reserved8", c_int32),
        ("InfoConstant", c_int32),
        ("CommentFlags", c_int32),
        ("Reserved20", c_int32),
        ("AnyGarbled", c_int32),
        ("Reserved28", c_int32),
        ("LastHostOs", c_int32),
        ("FileCount", c_int32),
        ("TotalCompressed", c_int64),
        ("TotalOriginal", c_int64),
        ("Ratio", c_int32),
        ("EndMarkerMissing", c_int32),
        ("VolumeCount", c_int32),
        ("CurrentChapter", c_int32),
        ("PartialFiles", c_int32),
        ("Reserved76", c_uint8 * 308),
    ]


class ArcComment(Structure):
    _pack_ = 1
    _fields_ = [
        ("Text", POINTER(c_char)),
        ("Length", c_int32),
        ("Reserved8", c_int32),
        ("Reserved12", c_uint8 * 16),
    ]


class SfxOptions(Structure):
    _pack_ = 1
    _fields_ = [
        ("StubVariant", c_int32),
        ("StubKind", c_int32),
        ("VolumeSize", c_uint32),
        ("SiblingDefined", c_uint8 * 2320),
    ]


class CompExtraFeatures(Structure):
    _pack_ = 1
    _fields_ = [
        ("Reserved0", c_int32),
        ("Reserved4", c_int32),
        ("Switch8", c_int32),
        ("Reserved12", c_int32),
        ("Switch16", c_int32),
        ("Switch20", c_int32),
        ("CompressionMethod", c_int32),
        ("Switch28", c_int32),
        ("Reserved32", c_int32),
        ("Reserved36", c_int32),
        ("Switch40", c_int32),
        ("Switch44", c_int32),
        ("Reserved48", c_int32),
        ("GarbleFiles", c_int32),
        ("Reserved56", c_int32),
        ("PathMode", c_int32),
        ("Reserved64", c_uint8 * 16),
        ("Password", c_char * 544),
        ("StoredText624", c_char * 272),
        ("BasePath", c_char * 272),
        ("SourceBaseDir", c_char * 272),
        ("MakeSelfExtracting", c_int32),
        ("Stored1444", c_int32),
        ("Sfx", SfxOptions),
        ("Stored3780", c_int32),
        ("Stored3784", c_int32),
    ]


class DecompExtraFeatures(Structure):
    _pack_ = 1
    _fields_ = [
        ("KeepBrokenFiles", c_int32),
        ("PathMode", c_int32),
        ("Reserved8", c_uint8 * 824),
        ("BasePath", c_char * 272),
        ("OutputDir", c_char * 272),
        ("ClearArchiveBit", c_int32),
        ("OverwriteAll", c_int32),
        ("Reserved1384", c_uint8 * 36),
    ]


class FindDataTime(Structure):
    _fields_ = [("Low", c_uint32), ("High", c_uint32)]


class FindDataRecord(Structure):
    _fields_ = [
        ("FileAttributes", c_uint32),
        ("CreationTime", FindDataTime),
        ("LastAccessTime", FindDataTime),
        ("LastWriteTime", FindDataTime),
        ("FileSizeHigh", c_uint32),
        ("FileSizeLow", c_uint32),
        ("Reserved0", c_uint32),
        ("Reserved1", c_uint32),
        ("FileName", c_char * 260),
        ("AlternateFileName", c_char * 14),
    ]


# Fixed sizes of the records whose layout has no pointers in it.
assert ctypes.sizeof(SfxOptions) == 2332
assert ctypes.sizeof(CompExtraFeatures) == 3788
assert ctypes.sizeof(DecompExtraFeatures) == 1420
assert ctypes.sizeof(ArchiveInfo) == 384
assert ctypes.sizeof(FindDataRecord) == 320

ProgressProc = CFUNCTYPE(c_int32, c_void_p, c_int32, c_int32)
FileNameProc = CFUNCTYPE(None, c_void_p, c_char_p, c_char_p)
SkipFileProc = CFUNCTYPE(c_int32, c_void_p, c_char_p)
OkToReplaceProc = CFUNCTYPE(c_int32, c_void_p, POINTER(FindDataRecord), POINTER(FindDataRecord))
NextDiskProc = CFUNCTYPE(c_int32, c_void_p, c_char_p, c_int32)
EntryFailedProc = CFUNCTYPE(c_int32, c_void_p, c_char_p, c_uint32)

# SetChapterArc's selections besides 1..250.
CHAPTER_CURRENT = -1
CHAPTER_ALL = 0
# ArcFileItem.Pieces
PIECES_SPLIT = 0x01
PIECES_BEGINS_BEFORE = 0x02
PIECES_GOES_ON = 0x04

# name: (result type, argument types)
_EXPORTS = {
    "SetSetFileNameProc": (c_void_p, [c_void_p, FileNameProc]),
    "SetSkipFileProc": (c_void_p, [c_void_p, SkipFileProc]),
    "SetSetProgressProc": (c_void_p, [c_void_p, ProgressProc]),
    "SetOkToReplaceProc": (c_void_p, [c_void_p, OkToReplaceProc]),
    "SetGetNextDiskProc": (c_void_p, [c_void_p, NextDiskProc]),
    "SetEntryFailedProc": (c_void_p, [c_void_p, EntryFailedProc]),
    "GetArchiveStatus": (c_uint32, []),
    "SetArchiveStatus": (c_uint32, [c_uint32]),
    "SetCompExtraFeatures": (None, [POINTER(CompExtraFeatures)]),
    "SetDecompExtraFeatures": (None, [POINTER(DecompExtraFeatures)]),
    "InitArcFile": (None, [c_char_p]),
    "CreateArcFile": (None, [c_char_p]),
    "DoneArcFile": (None, []),
    "InitArcFileList": (POINTER(ArcFileList), [POINTER(ArcFileList)]),
    "BuildArcFileList": (c_int32, [POINTER(ArcFileList), POINTER(FileMaskList)]),
    "DoneArcFileList": (None, [POINTER(ArcFileList)]),
    "GetExtraInfoArc": (None, [POINTER(ArchiveInfo)]),
    "GetMainCommentArc": (None, [POINTER(ArcComment)]),
    "InitFileMaskList": (POINTER(FileMaskList), [POINTER(FileMaskList)]),
    "AppendFileMask": (c_int32, [c_char_p, POINTER(FileMaskList)]),
    "DoneFileMaskList": (None, [POINTER(FileMaskList)]),
    "ExtractFileMaskListArc": (None, [POINTER(FileMaskList)]),
    "TestArc": (None, []),
    "DeleteFileMaskListArc": (c_int32, [POINTER(FileMaskList)]),
    "SetMainCommentArc": (None, [POINTER(ArcComment)]),
    "SetFileCommentsArc": (None, [POINTER(FileMaskList), POINTER(ArcComment)]),
    "CompressFileMaskListArc": (c_uint32, [POINTER(FileMaskList)]),
    "CreateDirectoryArc": (c_int32, [c_char_p]),
    "SetChapterArc": (None, [c_int32, c_int32]),
    "SetThreadCountArc": (c_int32, [c_int32]),
    "SetSegmentedModeArc": (c_int32, [c_int32]),
    "SetCodePagesArc": (c_int32, [c_int32, c_int32]),
    "GetSkippedRangeArc": (c_int32, [c_int32, POINTER(c_int32), POINTER(c_uint32), POINTER(c_uint32)]),
    "SetOutputLimitArc": (None, [c_uint32, c_uint32]),
}


def _candidates():
    """Where the library is looked for, in order."""
    named = os.environ.get("ARJENGINE_LIBRARY")
    if named:
        return [named]
    bundled = os.path.join(os.path.dirname(os.path.abspath(__file__)), "_lib", LIBRARY_NAME)
    return [bundled, LIBRARY_NAME]


def load():
    """Loads the engine and declares its exports; OSError when none loads."""
    errors = []
    for candidate in _candidates():
        if os.sep in candidate and not os.path.exists(candidate):
            errors.append(candidate + ": no such file")
            continue
        try:
            library = ctypes.CDLL(candidate)
        except OSError as error:
            errors.append(str(error))
            continue
        for name, (result, arguments) in _EXPORTS.items():
            function = getattr(library, name)
            function.restype = result
            function.argtypes = arguments
        return library
    raise OSError("cannot load the ArjEngine library (set ARJENGINE_LIBRARY to its path): " +
                  "; ".join(errors))


def c_free():
    """The C runtime's free, for the copies the engine hands over."""
    libc = ctypes.CDLL(ctypes.util.find_library("c"))
    libc.free.restype = None
    libc.free.argtypes = [c_void_p]
    return libc.free
