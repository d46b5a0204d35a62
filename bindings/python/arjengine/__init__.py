"""ArjEngine for Python: ARJ archives through the engine's shared library.

    import arjengine
    with arjengine.Archive("backup.arj") as archive:
        for entry in archive.entries():
            print(entry.name, entry.original_size)
        archive.extract("restored", progress=lambda percent, done: print(percent, "%"))

The engine works on one archive at a time, so one Archive is open at a time
in a process.  Every failure of the engine raises ArjError, which carries the
engine's status and a message for it.
"""
import ctypes
import datetime
import enum
import errno
import os
import threading
from dataclasses import dataclass
from typing import Callable, Iterable, List, Optional, Sequence, Union

from . import _native

__all__ = ["Archive", "ArjError", "Entry", "Status", "Summary", "VERSION", "MAX_COMMENT"]

# The release of the engine this binding is made for (that of arjengine.h).
VERSION = "0.1.0"
MAX_COMMENT = 2048

# Names and paths cross the boundary in the ANSI code page.
_ENCODING = "cp1252"


class Status(enum.IntEnum):
    """The archive statuses of arjengine.h."""
    OK = 0
    NOT_FOUND = 2
    FILE_ERROR = 5
    SIZE_ERROR = 6
    NO_MEMORY = 8
    WRITE_SHORT = 101
    LIBRARY_INCOMPLETE = 106
    CANCELLED = 2926
    DIRECTORY_EXISTS = 8904
    BAD_DIRECTORY_NAME = 8906
    COMMENT_TOO_LONG = 9956
    GARBLED = 9961
    CRC_ERROR = 9962
    NO_TEMP_PATH = 9963
    BAD_TABLE = 9964
    NOTHING_TO_ADD = 9967
    NOT_ARCHIVE = 9968
    NOT_SUPPORTED = 32770
    STUB_REFUSED = 32771
    ARCHIVE_TRUNCATED = 32772
    ARCHIVE_DAMAGED = 32773
    LINK_IN_PATH = 32774
    VOLUME_TOO_SMALL = 32775
    VOLUME_MISSING = 32776
    VOLUME_SET = 32777


_MESSAGES = {
    Status.NOT_FOUND: "file not found",
    Status.FILE_ERROR: "a file could not be opened, created, read, written, renamed or deleted",
    Status.SIZE_ERROR: "the size of the archive could not be read",
    Status.NO_MEMORY: "out of memory",
    Status.WRITE_SHORT: "a write was cut short: the disk may be full",
    Status.LIBRARY_INCOMPLETE: "the support library VkVod40.vkl lacks a function the engine needs",
    Status.CANCELLED: "operation cancelled",
    Status.DIRECTORY_EXISTS: "the archive already holds a directory of that name",
    Status.BAD_DIRECTORY_NAME: "the directory name is not allowed in an archive",
    Status.COMMENT_TOO_LONG: "the comment is too long (at most 2048 characters)",
    Status.GARBLED: "an entry is encrypted (garbled); encrypted entries cannot be extracted or tested",
    Status.CRC_ERROR: "CRC error: the data does not match its checksum, the archive is damaged",
    Status.NO_TEMP_PATH: "no folder for temporary files could be found",
    Status.BAD_TABLE: "the compressed data is damaged (invalid Huffman table)",
    Status.NOTHING_TO_ADD: "nothing to add",
    Status.NOT_ARCHIVE: "not an ARJ archive",
    Status.NOT_SUPPORTED: "this operation is not supported by the engine",
    Status.STUB_REFUSED: "the support library refused to build the self-extracting program",
    Status.ARCHIVE_TRUNCATED: "the archive ends without its end marker: it was cut or is damaged",
    Status.ARCHIVE_DAMAGED: "a header of the archive is damaged: nothing behind it can be read",
    Status.LINK_IN_PATH: "a symbolic link stands in the way of an extracted file; nothing is written through it",
    Status.VOLUME_TOO_SMALL: "the volume size is too small: the first volume must hold the whole program",
    Status.VOLUME_MISSING: "a volume of the set is missing: files not whole in the volumes read were left out",
    Status.VOLUME_SET: "the archive is a volume of a set, which is read but never rewritten",
}


class ArjError(Exception):
    """A failure the engine reported: status (a Status where known) and message."""

    def __init__(self, status: int, subject: str = ""):
        try:
            status = Status(status)
        except ValueError:
            pass
        self.status = status
        self.message = _MESSAGES.get(status, "the engine reported an unknown failure")
        self.subject = subject
        text = "%s (engine status %d)" % (self.message, int(status))
        super().__init__(subject + ": " + text if subject else text)


@dataclass(frozen=True)
class Entry:
    """One archive entry as the engine lists it."""
    name: str                 # stored name, with '/' between folders
    original_size: int
    compressed_size: int
    crc: int                  # CRC-32 of the original data
    method: int               # 0 stored, 1..4 compressed
    attributes: int           # Windows attribute bits
    dos_stamp: int            # MS-DOS date and time, local time
    host_os: int
    min_version: int
    comment: Optional[str]
    garbled: bool
    is_dir: bool
    header_pos: int
    flags: int

    @property
    def modified(self) -> Optional[datetime.datetime]:
        """dos_stamp as a naive local datetime; None when it is no valid date."""
        date, time = self.dos_stamp >> 16, self.dos_stamp & 0xFFFF
        try:
            return datetime.datetime((date >> 9) + 1980, (date >> 5) & 15, date & 31,
                                     time >> 11, (time >> 5) & 63, (time & 31) * 2)
        except ValueError:
            return None


@dataclass(frozen=True)
class Summary:
    """The totals of the archive's entries."""
    file_count: int
    total_original: int
    total_compressed: int
    ratio: int                # compressed as a percentage of original
    has_comments: bool
    any_garbled: bool
    end_marker_missing: bool


_library = None
_free = None
_session_lock = threading.Lock()
_session_open = False

ProgressCallback = Callable[[int, int], Optional[bool]]
PathLike = Union[str, "os.PathLike[str]"]


def _engine():
    global _library, _free
    if _library is None:
        _library = _native.load()
        _free = _native.c_free()
    return _library


def _engine_path(path: PathLike) -> bytes:
    """A path in the engine's form: ANSI, backslashes."""
    text = os.fspath(path).replace(os.sep, "\\")
    return text.encode(_ENCODING)


def _engine_mask(mask: str) -> bytes:
    return mask.replace("/", "\\").encode(_ENCODING)


def _text(raw: bytes) -> str:
    return raw.decode(_ENCODING, errors="replace")


class _MaskList:
    """An engine file mask list, released on exit."""

    def __init__(self, engine, items: Iterable[bytes]):
        self._engine = engine
        self.list = _native.FileMaskList()
        engine.InitFileMaskList(ctypes.byref(self.list))
        for item in items:
            if not engine.AppendFileMask(item, ctypes.byref(self.list)):
                self.close()
                raise ArjError(Status.NO_MEMORY, _text(item))

    def close(self):
        if self._engine is not None:
            self._engine.DoneFileMaskList(ctypes.byref(self.list))
            self._engine = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Archive:
    """A session on one archive: Archive(path) opens an existing one,
    Archive.create(path) starts a new one (written by the first add())."""

    def __init__(self, path: PathLike, *, create: bool = False):
        global _session_open
        engine = _engine()
        with _session_lock:
            if _session_open:
                raise RuntimeError("the engine works on one archive at a time; close the other first")
            _session_open = True
        self._engine = engine
        self.path = os.fspath(path)
        self._callbacks = []
        self._callback_error = None
        engine.SetArchiveStatus(0)
        if create:
            engine.CreateArcFile(_engine_path(self.path))
        else:
            engine.InitArcFile(_engine_path(self.path))
        status = engine.GetArchiveStatus()
        if status != Status.OK:
            self.close()
            raise ArjError(status, self.path)

    @classmethod
    def open(cls, path: PathLike) -> "Archive":
        return cls(path)

    @classmethod
    def create(cls, path: PathLike) -> "Archive":
        return cls(path, create=True)

    # ---- the session ----------------------------------------------------------

    def close(self) -> None:
        """Ends the session; the archive may be opened again afterwards."""
        global _session_open
        if self._engine is not None:
            self._engine.DoneArcFile()
            self._engine = None
            self._callbacks = []
            with _session_lock:
                _session_open = False

    @property
    def closed(self) -> bool:
        return self._engine is None

    def __enter__(self) -> "Archive":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    def _live(self):
        if self._engine is None:
            raise ValueError("the archive is closed")
        return self._engine

    def _check(self, subject: str = "") -> None:
        error, self._callback_error = self._callback_error, None
        if error is not None:
            raise error
        status = self._engine.GetArchiveStatus()
        if status != Status.OK:
            raise ArjError(status, subject or self.path)

    def _masks(self, masks: Union[None, str, Sequence[str]]) -> _MaskList:
        if masks is None:
            masks = ["*.*"]
        elif isinstance(masks, str):
            masks = [masks]
        return _MaskList(self._engine, (_engine_mask(mask) for mask in masks))

    def _register_progress(self, progress: Optional[ProgressCallback]) -> None:
        """Registers progress(percent, bytes) for the next run: a false answer
        other than None cancels it; an exception cancels it and is raised."""
        def on_progress(_user, percent, done):
            if progress is None:
                return 1
            try:
                answer = progress(percent, done)
            except BaseException as error:  # raised again once the engine returns
                self._callback_error = error
                return 0
            return 1 if answer is None or answer else 0
        proc = _native.ProgressProc(on_progress)
        self._callbacks.append(proc)
        self._engine.SetSetProgressProc(None, proc)

    # ---- reading --------------------------------------------------------------

    def entries(self, masks: Union[None, str, Sequence[str]] = None) -> List[Entry]:
        """The entries the masks select (DOS style, without regard to case:
        '*.*' every entry, 'docs/*.*' everything below docs); all by default."""
        engine = self._live()
        engine.SetArchiveStatus(0)
        # The entries carry their comments once the engine has read them,
        # which the summary makes it do.
        engine.GetExtraInfoArc(ctypes.byref(_native.ArchiveInfo()))
        items = _native.ArcFileList()
        engine.InitArcFileList(ctypes.byref(items))
        try:
            with self._masks(masks) as selected:
                engine.BuildArcFileList(ctypes.byref(items), ctypes.byref(selected.list))
            self._check()
            found = []
            node = items.Head
            while node:
                item = node.contents
                comment = None
                if item.Comment and item.CommentLength > 0:
                    comment = _text(ctypes.string_at(item.Comment, item.CommentLength))
                name = _text(item.Name).replace("\\", "/")
                found.append(Entry(
                    name=name.rstrip("/") or name,
                    original_size=item.OriginalSize, compressed_size=item.CompressedSize,
                    crc=item.FileCrc, method=item.Method, attributes=item.Attributes,
                    dos_stamp=item.DosStamp, host_os=item.HostOs, min_version=item.MinVersion,
                    comment=comment, garbled=bool(item.Garbled),
                    is_dir=bool(item.Attributes & 0x10), header_pos=item.HeaderPos, flags=item.Flags))
                node = item.Next
            return found
        finally:
            engine.DoneArcFileList(ctypes.byref(items))

    def __iter__(self):
        return iter(self.entries())

    def summary(self) -> Summary:
        """The totals of every entry."""
        engine = self._live()
        self.entries()
        info = _native.ArchiveInfo()
        engine.GetExtraInfoArc(ctypes.byref(info))
        self._check()
        return Summary(file_count=info.FileCount, total_original=info.TotalOriginal,
                       total_compressed=info.TotalCompressed, ratio=info.Ratio,
                       has_comments=bool(info.CommentFlags & 3), any_garbled=bool(info.AnyGarbled),
                       end_marker_missing=bool(info.EndMarkerMissing))

    @property
    def comment(self) -> Optional[str]:
        """The archive comment, None when there is none; set it to a string,
        or to None to remove it."""
        engine = self._live()
        comment = _native.ArcComment()
        engine.GetMainCommentArc(ctypes.byref(comment))
        if not comment.Text:
            return None
        try:
            return _text(ctypes.string_at(comment.Text, comment.Length))
        finally:
            _free(ctypes.cast(comment.Text, ctypes.c_void_p))  # the host owns the copy

    @comment.setter
    def comment(self, text: Optional[str]) -> None:
        engine = self._live()
        raw = (text or "").encode(_ENCODING)
        comment = _native.ArcComment()
        buffer = ctypes.create_string_buffer(raw)
        comment.Text = ctypes.cast(buffer, ctypes.POINTER(ctypes.c_char))
        comment.Length = len(raw)
        engine.SetArchiveStatus(0)
        engine.SetMainCommentArc(ctypes.byref(comment))
        self._check()

    def set_entry_comment(self, masks: Union[str, Sequence[str]], text: Optional[str]) -> None:
        """Gives the entries the masks select the comment; None removes theirs."""
        engine = self._live()
        raw = (text or "").encode(_ENCODING)
        comment = _native.ArcComment()
        buffer = ctypes.create_string_buffer(raw)
        if raw:
            comment.Text = ctypes.cast(buffer, ctypes.POINTER(ctypes.c_char))
        comment.Length = len(raw)
        engine.SetArchiveStatus(0)
        with self._masks(masks) as selected:
            engine.SetFileCommentsArc(ctypes.byref(selected.list), ctypes.byref(comment))
        self._check()

    # ---- running ---------------------------------------------------------------

    def test(self, progress: Optional[ProgressCallback] = None) -> None:
        """Decodes every entry and checks its CRC-32; ArjError on a fault."""
        engine = self._live()
        self._register_progress(progress)
        engine.SetArchiveStatus(0)
        engine.TestArc()
        self._check()

    def extract(self, destination: PathLike, masks: Union[None, str, Sequence[str]] = None, *,
                with_paths: bool = True, overwrite: bool = False,
                progress: Optional[ProgressCallback] = None) -> None:
        """Extracts the selected entries below destination (created when
        missing).  Existing files are kept unless overwrite is true."""
        engine = self._live()
        folder = os.path.abspath(os.fspath(destination))
        if not folder.endswith(os.sep):
            folder += os.sep
        options = _native.DecompExtraFeatures()
        options.PathMode = 2 if with_paths else 0
        options.OverwriteAll = 1 if overwrite else 0
        options.OutputDir = _engine_path(folder)
        engine.SetDecompExtraFeatures(ctypes.byref(options))
        self._register_progress(progress)
        keep = _native.OkToReplaceProc(lambda _user, _existing, _replacement: 1)
        self._callbacks.append(keep)
        engine.SetOkToReplaceProc(None, _native.OkToReplaceProc() if overwrite else keep)
        engine.SetArchiveStatus(0)
        with self._masks(masks) as selected:
            engine.ExtractFileMaskListArc(ctypes.byref(selected.list))
        self._check()

    def add(self, paths: Union[PathLike, Sequence[PathLike]], *, base_dir: Optional[PathLike] = None,
            method: int = 1, progress: Optional[ProgressCallback] = None) -> None:
        """Adds files and folders (each path as given; folders are not walked)
        under their relative names, read below base_dir when it is given, else
        below the current folder.  An entry of the same name is replaced."""
        engine = self._live()
        if isinstance(paths, (str, os.PathLike)):
            paths = [paths]
        features = _native.CompExtraFeatures()
        features.CompressionMethod = method
        features.PathMode = 1
        if base_dir is not None:
            features.SourceBaseDir = _engine_path(os.path.abspath(os.fspath(base_dir)))
        engine.SetCompExtraFeatures(ctypes.byref(features))
        root = os.fspath(base_dir) if base_dir is not None else os.curdir
        for path in paths:
            if not os.path.lexists(os.path.join(root, os.fspath(path))):
                raise FileNotFoundError(errno.ENOENT, "no such file to add", os.fspath(path))

        def on_missing(_user, path):
            # Gone since the check above: the run is cancelled, nothing written.
            self._callback_error = FileNotFoundError(errno.ENOENT, "no such file to add", _text(path))
            return 2
        skip = _native.SkipFileProc(on_missing)
        self._callbacks.append(skip)
        engine.SetSkipFileProc(None, skip)
        self._register_progress(progress)
        engine.SetArchiveStatus(0)
        with _MaskList(engine, (_engine_path(path) for path in paths)) as listed:
            engine.CompressFileMaskListArc(ctypes.byref(listed.list))
        self._check()

    def add_directory(self, name: str) -> None:
        """Appends a directory entry (no folder on disk needed)."""
        engine = self._live()
        engine.SetArchiveStatus(0)
        engine.CreateDirectoryArc(_engine_mask(name))
        self._check(name)

    def delete(self, masks: Union[str, Sequence[str]]) -> None:
        """Removes every entry the masks select."""
        engine = self._live()
        engine.SetArchiveStatus(0)
        with self._masks(masks) as selected:
            engine.DeleteFileMaskListArc(ctypes.byref(selected.list))
        self._check()


def open(path: PathLike) -> Archive:  # noqa: A001 - mirrors the built-in for archives
    """Opens an existing archive."""
    return Archive(path)


def create(path: PathLike) -> Archive:
    """Starts a new archive at a path that must not exist yet."""
    return Archive.create(path)
