"""ArjEngine for Python: ARJ archives through the engine's shared library.

    import arjengine
    with arjengine.Archive("backup.arj") as archive:
        for entry in archive.entries():
            print(entry.name, entry.original_size)
        archive.extract("restored", progress=lambda percent, done: print(percent, "%"))

The engine works on one archive at a time, so one Archive is open at a time
in a process.  Every failure raises ArjError, which carries the engine's
status and a message for it: those of the engine, and those found before the
engine is called (a missing file to add, a mask that selects nothing, a name
the code page cannot hold, a second open archive, a library that cannot be
loaded).  Arguments of the wrong kind or range raise ValueError, as does
using a closed Archive.

Volume sets are read whole from their first volume (backup.arj, backup.a01,
...); a file not whole in the volumes read is listed (Entry.whole is false)
but not tested or extracted, and test() and extract() then raise ArjError
with Status.VOLUME_MISSING once every whole file is done.  Of a chapter
archive the current chapter is taken unless chapter= says otherwise (a
number 1..250, or "all").
"""
import ctypes
import datetime
import enum
import os
import threading
from dataclasses import dataclass
from typing import Callable, Iterable, List, Optional, Sequence, Union

from . import _native, _walk

__all__ = ["Archive", "ArjError", "Entry", "Extraction", "Status", "Summary", "VERSION", "MAX_COMMENT",
           "PIECES_SPLIT", "PIECES_BEGINS_BEFORE", "PIECES_GOES_ON", "CODE_PAGES"]

# The release of the engine this binding is made for (that of arjengine.h).
VERSION = "0.1.0"
MAX_COMMENT = 2048

# Names and paths cross the boundary in the ANSI code page: by default
# Windows-1252, else the one paired with the session's code_page.
_ENCODING = "cp1252"
_encoding = _ENCODING
# The DOS code pages an archive's names may be in, with the Windows code page
# the engine pairs each with.
CODE_PAGES = {437: 1252, 850: 1252, 852: 1250, 866: 1251, 737: 1253, 857: 1254, 862: 1255, 775: 1257}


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
    ARCHIVE_IN_USE = 32778
    SOURCE_CHANGED = 32779
    OUTPUT_LIMIT = 32780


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
    Status.ARCHIVE_DAMAGED: "the archive is damaged: a header failed its checks (it is read past the damage, never changed)",
    Status.LINK_IN_PATH: "a symbolic link stands in the way of an extracted file; nothing is written through it",
    Status.VOLUME_TOO_SMALL: "the volume size is too small: the first volume must hold the whole program",
    Status.VOLUME_MISSING: "a volume of the set is missing",
    Status.VOLUME_SET: "the archive is a volume of a set, which is only read: it is not changed",
    Status.ARCHIVE_IN_USE: "another program is writing the archive: it was not changed",
    Status.SOURCE_CHANGED: "a file changed while it was read: its entry holds what was read",
    Status.OUTPUT_LIMIT: "the output limit was reached: the entry would write past it, and nothing of it is left",
}


class ArjError(Exception):
    """A failure the engine reported: status (a Status where known) and message.
    For Status.VOLUME_MISSING, volume is the path of the volume that was
    looked for, when the engine asked for one.  Raised by extract() on a
    damaged or cut archive (or entries that failed) after every whole entry
    was extracted: extracted lists the names that came back, failed those
    that failed, kept those whose existing file was kept, skipped the byte
    ranges (volume, offset, length) the engine passed over; all empty
    otherwise.  Failures found before the engine is called carry the status
    the engine would give: NOT_FOUND for a file to add that is missing, a
    mask that selects nothing, a name the code page cannot hold or a missing
    engine library; NOT_SUPPORTED for a second open session or a code page
    pair the engine cannot convert."""

    def __init__(self, status: int, subject: str = "", volume: Optional[str] = None,
                 message: Optional[str] = None):
        self.extracted: List[str] = []
        self.failed: List[str] = []
        self.skipped: List[tuple] = []
        self.kept: List[str] = []
        try:
            status = Status(status)
        except ValueError:
            pass
        self.status = status
        self.message = message or _MESSAGES.get(status, "the engine reported an unknown failure")
        self.volume = volume
        if volume is not None:
            self.message += ": " + volume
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
    header_pos: int           # of the first piece, for a file split over volumes
    flags: int
    first_chapter: int = 0    # the chapters the entry belongs to (0: no chapters)
    last_chapter: int = 0
    chapter_label: bool = False  # a chapter's end mark, listed with entries(labels=True)
    pieces: int = 0           # PIECES_* bits; 0 for a file stored whole
    first_volume: int = 0     # the volumes its pieces lie in, 0 the one opened
    last_volume: int = 0

    @property
    def whole(self) -> bool:
        """False for a file whose pieces are not all in the volumes read."""
        return not self.pieces & (PIECES_BEGINS_BEFORE | PIECES_GOES_ON)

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
class Extraction:
    """What extract() did: the names extracted, and those whose existing
    file was kept (not replaced, as overwrite=False asks)."""
    extracted: List[str]
    kept: List[str]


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
    volume_count: int = 0     # volumes read, 0 for an archive that is no volume
    current_chapter: int = 0  # 0 for an archive without chapters
    partial_files: int = 0    # files not whole in the volumes read


_library = None
_free = None
_session_lock = threading.Lock()
_session_open = False

PIECES_SPLIT = _native.PIECES_SPLIT
PIECES_BEGINS_BEFORE = _native.PIECES_BEGINS_BEFORE
PIECES_GOES_ON = _native.PIECES_GOES_ON

ProgressCallback = Callable[[int, int], Optional[bool]]
NextVolumeCallback = Callable[[str, int], Optional[bool]]
Chapter = Union[None, int, str]
PathLike = Union[str, "os.PathLike[str]"]


def _engine():
    global _library, _free
    if _library is None:
        try:
            _library = _native.load()
        except OSError as error:
            raise ArjError(Status.NOT_FOUND, message=str(error)) from None
        _free = _native.c_free()
    return _library


# The longest path the engine takes (its path buffers hold 259 characters).
_MAX_PATH = 259


def _encode(text: str, what: str) -> bytes:
    """text in the ANSI code page of the session; ArjError for a character
    the page lacks (the engine could never find or store that name)."""
    try:
        return text.encode(_encoding)
    except UnicodeEncodeError as error:
        raise ArjError(Status.NOT_FOUND, text, message="%s holds %r, which code page %s cannot hold"
                       % (what, error.object[error.start:error.end], _encoding)) from None


def _engine_path(path: PathLike) -> bytes:
    """A path in the engine's form: ANSI, backslashes."""
    text = os.fspath(path)
    raw = _encode(text.replace(os.sep, "\\"), "the path")
    if len(raw) > _MAX_PATH:
        raise ArjError(Status.FILE_ERROR, text, message="the path is longer than the engine's %d characters"
                       % _MAX_PATH)
    return raw


def _engine_mask(mask: str) -> bytes:
    return _encode(mask.replace("/", "\\"), "the name")


def _text(raw: bytes) -> str:
    return raw.decode(_encoding, errors="replace")


def _chapter_value(chapter: Chapter) -> int:
    """SetChapterArc's selection: None or "current" the current chapter,
    "all" every chapter, else the chapter 1..250."""
    if chapter is None or chapter == "current":
        return _native.CHAPTER_CURRENT
    if chapter == "all":
        return _native.CHAPTER_ALL
    if isinstance(chapter, int) and not isinstance(chapter, bool) and 1 <= chapter <= 250:
        return chapter
    raise ValueError("a chapter is a number from 1 to 250, 'all' or 'current', not %r" % (chapter,))


class _MaskList:
    """An engine file mask list, released on exit."""

    def __init__(self, engine, items: Iterable[bytes]):
        self._engine = engine
        self.list = _native.FileMaskList()
        engine.InitFileMaskList(ctypes.byref(self.list))
        try:
            for item in items:
                if not engine.AppendFileMask(item, ctypes.byref(self.list)):
                    raise ArjError(Status.NO_MEMORY, _text(item))
        except BaseException:
            self.close()
            raise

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
    Archive.create(path) starts a new one (written by the first add()).

    chapter selects the chapter of a chapter archive that entries(),
    summary(), test() and extract() take unless they are given their own.
    next_volume(path, number), when given, is asked for a volume of a set
    that cannot be opened (number 1 being the set's first volume): a true
    answer (or None) looks again, a false one gives up on it.
    code_page is the DOS code page the archive's names are in (a key of
    CODE_PAGES; the names are given and returned as str either way); None
    leaves the engine's default, 437 on Linux and the system's on Windows."""

    def __init__(self, path: PathLike, *, create: bool = False, chapter: Chapter = None,
                 next_volume: Optional[NextVolumeCallback] = None, code_page: Optional[int] = None):
        global _session_open, _encoding
        self._chapter = _chapter_value(chapter)
        if code_page is not None and (isinstance(code_page, bool) or code_page not in CODE_PAGES):
            raise ValueError("code_page is one of %s, not %r" % (sorted(CODE_PAGES), code_page))
        engine = _engine()
        with _session_lock:
            if _session_open:
                raise ArjError(Status.NOT_SUPPORTED, os.fspath(path),
                               message="the engine works on one archive at a time: close the other first")
            pair = (0, 0) if code_page is None else (code_page, CODE_PAGES[code_page])
            if not engine.SetCodePagesArc(*pair):
                raise ArjError(Status.NOT_SUPPORTED, os.fspath(path),
                               message="the engine cannot convert between code pages %d and %d here" % pair)
            _encoding = _ENCODING if code_page is None else "cp%d" % pair[1]
            _session_open = True
        self._engine = engine
        self.path = os.fspath(path)
        self._callbacks = []
        self._callback_error = None
        try:
            engine_path = _engine_path(self.path)
        except ArjError:
            self.close()
            raise
        engine.SetArchiveStatus(0)
        if create:
            engine.CreateArcFile(engine_path)
        else:
            engine.InitArcFile(engine_path)
        status = engine.GetArchiveStatus()
        if status != Status.OK:
            self.close()
            raise ArjError(status, self.path)
        self._missing_volume = None
        self._register_next_volume(next_volume)

    @classmethod
    def open(cls, path: PathLike, *, chapter: Chapter = None,
             next_volume: Optional[NextVolumeCallback] = None, code_page: Optional[int] = None) -> "Archive":
        return cls(path, chapter=chapter, next_volume=next_volume, code_page=code_page)

    @classmethod
    def create(cls, path: PathLike, *, code_page: Optional[int] = None) -> "Archive":
        return cls(path, create=True, code_page=code_page)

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

    def _check(self, subject: str = "", *, volume_missing_ok: bool = False) -> None:
        error, self._callback_error = self._callback_error, None
        if error is not None:
            raise error
        status = self._engine.GetArchiveStatus()
        if status == Status.VOLUME_MISSING and volume_missing_ok:
            self._engine.SetArchiveStatus(0)  # what the volumes read hold is listed
        elif status != Status.OK:
            volume = self._missing_volume if status == Status.VOLUME_MISSING else None
            raise ArjError(status, subject or self.path, volume)

    def _select_chapter(self, chapter: Chapter, labels: bool = False) -> None:
        """Selects the chapter for the run that follows, which starts with no
        volume given up."""
        value = self._chapter if chapter is None else _chapter_value(chapter)
        self._engine.SetChapterArc(value, 1 if labels else 0)
        self._missing_volume = None

    def _register_next_volume(self, next_volume: Optional[NextVolumeCallback]) -> None:
        """The engine's question for a volume it cannot open: next_volume,
        when given, answers; the path of a volume given up is kept for the
        error."""
        def on_next_disk(_user, path, number):
            volume = _text(path or b"").replace("\\", os.sep)
            answer = False
            if next_volume is not None and self._callback_error is None:
                try:
                    answer = next_volume(volume, number)
                    answer = answer is None or bool(answer)
                except BaseException as error:  # raised again once the engine returns
                    self._callback_error = error
                    answer = False
            if not answer:
                self._missing_volume = volume
            return 1 if answer else 0
        self._next_disk = _native.NextDiskProc(on_next_disk)
        self._engine.SetGetNextDiskProc(None, self._next_disk)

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

    def entries(self, masks: Union[None, str, Sequence[str]] = None, *, chapter: Chapter = None,
                labels: bool = False) -> List[Entry]:
        """The entries the masks select (DOS style, without regard to case:
        '*.*' every entry, 'docs/*.*' everything below docs); all by default.
        Of a chapter archive, those of the chapter (see Archive), with the
        chapter labels when labels is true.  Of a volume set that lacks a
        volume, the entries of the volumes read."""
        engine = self._live()
        self._select_chapter(chapter, labels)
        engine.SetArchiveStatus(0)
        # The entries carry their comments once the engine has read them,
        # which the summary makes it do.
        engine.GetExtraInfoArc(ctypes.byref(_native.ArchiveInfo()))
        self._check(volume_missing_ok=True)
        items = _native.ArcFileList()
        engine.InitArcFileList(ctypes.byref(items))
        try:
            with self._masks(masks) as selected:
                engine.BuildArcFileList(ctypes.byref(items), ctypes.byref(selected.list))
            self._check(volume_missing_ok=True)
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
                    is_dir=bool(item.Attributes & 0x10), header_pos=item.HeaderPos, flags=item.Flags,
                    first_chapter=item.FirstChapter, last_chapter=item.LastChapter,
                    chapter_label=bool(item.ChapterLabel), pieces=item.Pieces,
                    first_volume=item.FirstVolume, last_volume=item.LastVolume))
                node = item.Next
            return found
        finally:
            engine.DoneArcFileList(ctypes.byref(items))

    def __iter__(self):
        return iter(self.entries())

    def summary(self, *, chapter: Chapter = None) -> Summary:
        """The totals of every entry (of the chapter, see Archive)."""
        engine = self._live()
        self.entries(chapter=chapter)
        info = _native.ArchiveInfo()
        engine.GetExtraInfoArc(ctypes.byref(info))
        self._check(volume_missing_ok=True)
        return Summary(file_count=info.FileCount, total_original=info.TotalOriginal,
                       total_compressed=info.TotalCompressed, ratio=info.Ratio,
                       has_comments=bool(info.CommentFlags & 3), any_garbled=bool(info.AnyGarbled),
                       end_marker_missing=bool(info.EndMarkerMissing), volume_count=info.VolumeCount,
                       current_chapter=info.CurrentChapter, partial_files=info.PartialFiles)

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
        raw = _encode(text or "", "the comment")
        comment = _native.ArcComment()
        buffer = ctypes.create_string_buffer(raw)
        comment.Text = ctypes.cast(buffer, ctypes.POINTER(ctypes.c_char))
        comment.Length = len(raw)
        engine.SetArchiveStatus(0)
        engine.SetMainCommentArc(ctypes.byref(comment))
        self._check()

    def set_entry_comment(self, masks: Union[str, Sequence[str]], text: Optional[str]) -> None:
        """Gives the entries the masks select the comment; None removes theirs.
        A mask that selects no entry raises ArjError (Status.NOT_FOUND) and
        nothing is changed."""
        engine = self._live()
        self._require_matches(masks, "all")
        raw = _encode(text or "", "the comment")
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

    def test(self, progress: Optional[ProgressCallback] = None, *, chapter: Chapter = None) -> None:
        """Decodes every entry (of the chapter, see Archive) and checks its
        CRC-32; ArjError on a fault."""
        engine = self._live()
        self._select_chapter(chapter)
        self._register_progress(progress)
        engine.SetArchiveStatus(0)
        engine.TestArc()
        self._check()

    def extract(self, destination: PathLike, masks: Union[None, str, Sequence[str]] = None, *,
                with_paths: bool = True, overwrite: bool = False,
                progress: Optional[ProgressCallback] = None, chapter: Chapter = None) -> "Extraction":
        """Extracts the selected entries (of the chapter, see Archive) below
        destination (created when missing).  Existing files are kept unless
        overwrite is true.  Returns what came out and what was kept; a mask
        that selects no entry raises ArjError (Status.NOT_FOUND) before
        anything is written."""
        engine = self._live()
        self._require_matches(masks, chapter)
        self._select_chapter(chapter)
        folder = os.path.abspath(os.fspath(destination))
        if not folder.endswith(os.sep):
            folder += os.sep
        options = _native.DecompExtraFeatures()
        options.PathMode = 2 if with_paths else 0
        options.OverwriteAll = 1 if overwrite else 0
        options.OutputDir = _engine_path(folder)
        engine.SetDecompExtraFeatures(ctypes.byref(options))
        self._register_progress(progress)
        # The engine names each entry (SetFileNameProc) before it asks about
        # the file in its way: the name asked about is the one kept.
        named: List[str] = []
        kept: List[str] = []

        def on_replace(_user, _existing, _replacement):
            if named:
                kept.append(named.pop())
            return 1
        keep = _native.OkToReplaceProc(on_replace)
        self._callbacks.append(keep)
        engine.SetOkToReplaceProc(None, _native.OkToReplaceProc() if overwrite else keep)
        # A damaged entry is noted and the one run goes on behind it (the
        # engine's failed-entry callback); a damaged archive raises once
        # every whole entry is out.
        on_name = _native.FileNameProc(
            lambda _user, source, _destination: named.append(_text(source or b"").lstrip("\\").replace("\\", "/")))
        self._callbacks.append(on_name)
        failed: List[str] = []
        failures: List[int] = []

        def on_failed(_user, name, status):
            if status not in (Status.CRC_ERROR, Status.BAD_TABLE):
                return 0
            entry = _text(name or b"").lstrip("\\").replace("\\", "/")
            if named and named[-1] == entry:
                named.pop()
            failed.append(entry)
            failures.append(status)
            return 1
        go_on = _native.EntryFailedProc(on_failed)
        self._callbacks.append(go_on)
        engine.SetSetFileNameProc(None, on_name)
        engine.SetEntryFailedProc(None, go_on)
        try:
            engine.SetArchiveStatus(0)
            with self._masks(masks) as selected:
                engine.ExtractFileMaskListArc(ctypes.byref(selected.list))
            status = engine.GetArchiveStatus()
        finally:
            # A later test or extraction ends at a failing entry again.
            engine.SetEntryFailedProc(None, _native.EntryFailedProc())
        extracted = list(named)
        first_failure = failures[0] if failures else Status.OK
        damaged = status in (Status.ARCHIVE_DAMAGED, Status.ARCHIVE_TRUNCATED)
        if (damaged or failed) and self._callback_error is None:
            error = ArjError(status if damaged else first_failure, self.path)
            error.extracted, error.failed, error.skipped = extracted, failed, self._skipped_ranges()
            error.kept = kept
            raise error
        self._check()
        return Extraction(extracted=extracted, kept=kept)

    def _require_matches(self, masks: Union[None, str, Sequence[str]], chapter: Chapter) -> None:
        """ArjError for the first mask given that selects no entry (of the
        chapter, or of every chapter for a rewrite: chapter "all")."""
        if masks is None:
            return
        masks = [masks] if isinstance(masks, str) else list(masks)
        # Masks without wildcards (names, as a host lists them) are found in
        # one listing of them all, so that a long list of names costs one
        # walk; any other mask, and a name not found so, is listed alone.
        names = [mask for mask in masks if "*" not in mask and "?" not in mask]
        found = {entry.name.upper() for entry in self.entries(names, chapter=chapter)} if names else set()
        for mask in masks:
            if mask.replace("\\", "/").upper() in found:
                continue
            if not self.entries(mask, chapter=chapter):
                raise ArjError(Status.NOT_FOUND, mask, message="no entry of %s matches the mask" % self.path)

    def _skipped_ranges(self) -> List[tuple]:
        """The byte ranges (volume, offset, length) the engine's last walk
        passed over."""
        volume, offset, length = ctypes.c_int32(), ctypes.c_uint32(), ctypes.c_uint32()
        count = self._engine.GetSkippedRangeArc(-1, None, None, None)
        ranges = []
        for index in range(count):
            self._engine.GetSkippedRangeArc(index, ctypes.byref(volume), ctypes.byref(offset), ctypes.byref(length))
            ranges.append((volume.value, offset.value, length.value))
        return ranges

    def add(self, paths: Union[PathLike, Sequence[PathLike]], *, base_dir: Optional[PathLike] = None,
            method: int = 1, progress: Optional[ProgressCallback] = None, threads: int = 0,
            recursive: bool = True, segmented: bool = True) -> None:
        """Adds files and folders under their relative names, read below
        base_dir when it is given, else below the current folder.  A folder
        is added with everything below it (names sorted, links to folders not
        entered), as arjx -r does; with recursive=False only the folder's own
        entry.  An entry of the same name is replaced.  A path that does not
        exist raises ArjError (Status.NOT_FOUND) before anything is written.
        threads is how many threads compress the files: 0 (the default) as
        many as the processors, at most 8; 1 none besides the caller's; up to
        64.  The archive is the same for any count.  segmented (the default)
        compresses each file in 1 MB segments, so that a large file uses
        every thread too; False gives the engine's classic single-search
        stream, where a large file takes one thread."""
        engine = self._live()
        if isinstance(paths, (str, os.PathLike)):
            paths = [paths]
        if isinstance(threads, bool) or not isinstance(threads, int) or not 0 <= threads <= 64:
            raise ValueError("threads is a count from 0 (the default) to 64")
        features = _native.CompExtraFeatures()
        features.CompressionMethod = method
        features.PathMode = 1
        if base_dir is not None:
            features.SourceBaseDir = _engine_path(os.path.abspath(os.fspath(base_dir)))
        engine.SetCompExtraFeatures(ctypes.byref(features))
        engine.SetThreadCountArc(threads)
        engine.SetSegmentedModeArc(1 if segmented else 0)
        root = os.fspath(base_dir) if base_dir is not None else os.curdir
        given = [os.fspath(path) for path in paths]
        for path in given:
            if not os.path.lexists(os.path.join(root, path)):
                raise ArjError(Status.NOT_FOUND, path, message="no such file or folder to add")
        listed = _walk.expand(given, root, recursive)

        def on_missing(_user, path):
            # Gone since the check above: the run is cancelled, nothing written.
            self._callback_error = ArjError(Status.NOT_FOUND, _text(path),
                                            message="the file to add went away before its turn")
            return 2
        skip = _native.SkipFileProc(on_missing)
        self._callbacks.append(skip)
        engine.SetSkipFileProc(None, skip)
        self._register_progress(progress)
        engine.SetArchiveStatus(0)
        with _MaskList(engine, (_engine_path(path) for path in listed)) as selected:
            engine.CompressFileMaskListArc(ctypes.byref(selected.list))
        self._check()

    def add_directory(self, name: str) -> None:
        """Appends a directory entry (no folder on disk needed)."""
        engine = self._live()
        engine.SetArchiveStatus(0)
        engine.CreateDirectoryArc(_engine_mask(name))
        self._check(name)

    def delete(self, masks: Union[str, Sequence[str]]) -> None:
        """Removes every entry the masks select; a mask that selects no
        entry raises ArjError (Status.NOT_FOUND) and nothing is removed."""
        engine = self._live()
        self._require_matches(masks, "all")
        engine.SetArchiveStatus(0)
        with self._masks(masks) as selected:
            engine.DeleteFileMaskListArc(ctypes.byref(selected.list))
        self._check()


def open(path: PathLike, *, chapter: Chapter = None,  # noqa: A001 - mirrors the built-in
         next_volume: Optional[NextVolumeCallback] = None, code_page: Optional[int] = None) -> Archive:
    """Opens an existing archive (see Archive for chapter, next_volume and code_page)."""
    return Archive(path, chapter=chapter, next_volume=next_volume, code_page=code_page)


def create(path: PathLike, *, code_page: Optional[int] = None) -> Archive:
    """Starts a new archive at a path that must not exist yet (code_page as for Archive)."""
    return Archive.create(path, code_page=code_page)
