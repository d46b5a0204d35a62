"""The Python binding against the reference archives and archives it writes."""
import os
import re
import shutil
import subprocess
import sys

import pytest

import arjengine
from arjengine import ArjError, Status

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def header_text():
    with open(os.path.join(ROOT, "include", "arjengine.h")) as header:
        return header.read()


def test_version_and_statuses_match_the_header():
    version = re.search(r'#define ARJENGINE_VERSION_STRING "([^"]+)"', header_text()).group(1)
    assert arjengine.VERSION == version
    # StatusArchiveDamaged = 32773 -> Status.ARCHIVE_DAMAGED == 32773
    declared = {re.sub(r"(?<!^)(?=[A-Z])", "_", name).upper(): int(value)
                for name, value in re.findall(r"^\s*Status(\w+) = (\d+)", header_text(), re.M)}
    assert {status.name: int(status) for status in Status} == declared


def test_entries_carry_the_stored_fields(fixture, manifest):
    with arjengine.open(fixture("comments.arj")) as archive:
        entries = archive.entries()
        expected = manifest("comments.arj")
        assert [e.name for e in entries] == [row[2] for row in expected]
        for entry, row in zip(entries, expected):
            assert (entry.method, entry.compressed_size, entry.original_size, entry.crc) == \
                (int(row[4]), int(row[10]), int(row[11]), int(row[12], 16))
            assert entry.modified is not None
            assert not entry.garbled and not entry.is_dir
        assert entries[0].comment == "A comment on one entry."
        assert entries[1].comment is None
        assert archive.comment == ("This archive holds sample files.\r\n"
                                   "Second line of the archive comment.\r\n")
        summary = archive.summary()
        assert summary.file_count == 10 and not summary.end_marker_missing
        assert summary.total_original == sum(e.original_size for e in entries)
        assert [e.name for e in archive.entries("docs/*.*")] == ["docs/fields.c", "docs/sub/xargs.1"]


def test_directory_entries(fixture):
    with arjengine.open(fixture("dirs-unix.arj")) as archive:
        kinds = {e.name: e.is_dir for e in archive}
    assert kinds == {"docs/sub/xargs.1": False, "docs/sub": True, "docs/fields.c": False}


@pytest.mark.parametrize("name", ["method0.arj", "method1.arj", "method2.arj", "method3.arj", "method4.arj"])
def test_test_passes_every_method_and_reports_progress(fixture, name):
    seen = []
    with arjengine.open(fixture(name)) as archive:
        archive.test(progress=lambda percent, done: seen.append((percent, done)))
    assert seen and seen[-1][0] == 100
    assert all(0 <= percent <= 100 and done >= 0 for percent, done in seen)


def test_extract_restores_the_originals_with_progress(fixture, original, tmp_path):
    done = []
    with arjengine.open(fixture("method1.arj")) as archive:
        names = [e.name for e in archive.entries()]
        archive.extract(tmp_path / "out", progress=lambda percent, size: done.append(size))
    for name in names:
        assert (tmp_path / "out" / name).read_bytes() == original(name)
    assert 0 < sum(done) <= sum(len(original(n)) for n in names)


def test_extract_keeps_existing_files_unless_told(fixture, original, tmp_path):
    (tmp_path / "one.dat").write_bytes(b"mine")
    with arjengine.open(fixture("method1.arj")) as archive:
        archive.extract(tmp_path, "one.dat")
        assert (tmp_path / "one.dat").read_bytes() == b"mine"
        archive.extract(tmp_path, "one.dat", overwrite=True)
    assert (tmp_path / "one.dat").read_bytes() == original("one.dat")


@pytest.mark.parametrize("name, status", [
    ("missing.arj", Status.NOT_FOUND),
    (os.path.join("..", "MANIFEST.tsv"), Status.NOT_ARCHIVE),
])
def test_open_failures_carry_the_status_and_message(fixture, name, status):
    with pytest.raises(ArjError) as failure:
        arjengine.open(fixture(name))
    assert failure.value.status == status
    assert failure.value.message in str(failure.value) and str(int(status)) in str(failure.value)


def test_a_damaged_archive_raises_after_extracting_every_whole_entry(fixture, original, tmp_path):
    data = bytearray(open(fixture("method1.arj"), "rb").read())
    with arjengine.open(fixture("method1.arj")) as archive:
        entries = archive.entries()
    # A byte of the 3rd header's name, and one in the data of the largest
    # entry behind it.
    big = max(range(3, len(entries)), key=lambda i: entries[i].compressed_size)
    data[entries[2].header_pos + 36] ^= 0x20
    data[entries[big].header_pos + 200] ^= 0x55
    (tmp_path / "damaged.arj").write_bytes(bytes(data))
    with arjengine.open(tmp_path / "damaged.arj") as archive:
        with pytest.raises(ArjError) as failure:
            archive.extract(tmp_path / "out")
    error = failure.value
    assert error.status == Status.ARCHIVE_DAMAGED
    whole = [e.name for i, e in enumerate(entries) if i not in (2, big)]
    assert error.extracted == whole and error.failed == [entries[big].name]
    assert error.skipped == [(0, entries[2].header_pos, entries[3].header_pos - entries[2].header_pos)]
    for name in whole:
        assert (tmp_path / "out" / name).read_bytes() == original(name)
    assert not (tmp_path / "out" / entries[big].name).exists()
    # Going on past the failed entry was for that extraction only: a test
    # afterwards still stops at it.
    with arjengine.open(tmp_path / "damaged.arj") as archive:
        with pytest.raises(ArjError) as failure:
            archive.extract(tmp_path / "again")
        with pytest.raises(ArjError) as tested:
            archive.test()
    assert tested.value.status in (Status.CRC_ERROR, Status.BAD_TABLE)


def test_garbled_entries_fail_the_test(fixture):
    with arjengine.open(fixture("garbled-mid.arj")) as archive:
        assert [e.garbled for e in archive] == [False, True, False]
        with pytest.raises(ArjError) as failure:
            archive.test()
        assert failure.value.status == Status.GARBLED


def test_progress_cancels_and_callback_errors_come_back(fixture, tmp_path):
    with arjengine.open(fixture("method1.arj")) as archive:
        with pytest.raises(ArjError) as failure:
            archive.extract(tmp_path, progress=lambda percent, size: False)
        assert failure.value.status == Status.CANCELLED

        def broken(percent, size):
            raise KeyError("from the callback")
        with pytest.raises(KeyError):
            archive.test(progress=broken)
        archive.test()  # the session goes on


def test_one_session_at_a_time_and_closed_on_exit(fixture, manifest):
    with pytest.raises(ZeroDivisionError):
        with arjengine.open(fixture("method1.arj")) as archive:
            with pytest.raises(ArjError) as failure:
                arjengine.open(fixture("method2.arj"))
            assert failure.value.status == Status.NOT_SUPPORTED
            1 / 0
    assert archive.closed
    with pytest.raises(ValueError):
        archive.entries()
    with arjengine.open(fixture("method2.arj")) as again:
        assert len(again.entries()) == len(manifest("method2.arj"))


def test_write_add_delete_and_comments(original, tmp_path):
    source = tmp_path / "src"
    (source / "docs").mkdir(parents=True)
    (source / "alice29.txt").write_bytes(original("alice29.txt"))
    (source / "docs" / "fields.c").write_bytes(original("docs/fields.c"))
    path = tmp_path / "new.arj"

    with arjengine.create(path) as archive:
        archive.add(["alice29.txt", "docs", "docs/fields.c"], base_dir=source, method=4)
        assert [(e.name, e.is_dir) for e in archive] == \
            [("alice29.txt", False), ("docs", True), ("docs/fields.c", False)]
        archive.comment = "Made from Python."
        archive.set_entry_comment("*.txt", "Alice")
        with pytest.raises(ArjError) as failure:
            archive.comment = "x" * (arjengine.MAX_COMMENT + 1)
        assert failure.value.status == Status.COMMENT_TOO_LONG
        with pytest.raises(ArjError) as failure:
            archive.add(["alice29.txt", "nothing-here.txt"], base_dir=source)
        assert failure.value.status == Status.NOT_FOUND and "nothing-here.txt" in str(failure.value)

    with arjengine.open(path) as archive:
        assert archive.comment == "Made from Python."
        assert [e.comment for e in archive] == ["Alice", None, None]
        archive.test()
        archive.delete("docs/*.*")
        archive.add_directory("empty")
        archive.comment = None
        archive.set_entry_comment("*.*", None)
    with arjengine.open(path) as archive:
        assert [(e.name, e.comment) for e in archive] == [("alice29.txt", None), ("empty", None)]
        assert archive.comment is None
        archive.extract(tmp_path / "out")
    assert (tmp_path / "out" / "alice29.txt").read_bytes() == original("alice29.txt")


def test_volume_sets_read_whole_and_a_missing_volume_is_named(fixture, original, tmp_path):
    with arjengine.open(fixture("vol.arj")) as archive:
        entries = archive.entries()
        assert [(e.name, e.first_volume, e.last_volume) for e in entries] == [
            ("alice29.txt", 0, 1), ("sum.bin", 1, 1), ("random40k.bin", 1, 2), ("docs/fields.c", 2, 2)]
        assert all(e.whole for e in entries) and entries[0].pieces & arjengine.PIECES_SPLIT
        assert entries[0].original_size == len(original("alice29.txt"))
        summary = archive.summary()
        assert (summary.file_count, summary.volume_count, summary.partial_files) == (4, 3, 0)
        archive.test()
        archive.extract(tmp_path / "whole")
    for entry in entries:
        assert (tmp_path / "whole" / entry.name).read_bytes() == original(entry.name)

    # The second volume alone: its pieces of the files split with the
    # first and the third are listed, not extracted.
    shutil.copy(fixture("vol.a01"), tmp_path)
    asked = []
    with arjengine.open(tmp_path / "vol.a01",
                        next_volume=lambda path, number: asked.append((path, number)) or False) as archive:
        assert [(e.name, e.whole) for e in archive] == [
            ("alice29.txt", False), ("sum.bin", True), ("random40k.bin", False)]
        assert archive.summary().partial_files == 2
        with pytest.raises(ArjError) as failure:
            archive.extract(tmp_path / "part")
    assert failure.value.status == Status.VOLUME_MISSING
    assert failure.value.volume == str(tmp_path / "vol.a02") and failure.value.volume in str(failure.value)
    assert asked[0] == (str(tmp_path / "vol.a02"), 3)
    assert os.listdir(tmp_path / "part") == ["sum.bin"]


@pytest.mark.parametrize("chapter, names", [
    (None, ["alice29.txt", "run300.dat"]),
    (1, ["alice29.txt", "one.dat"]),
    ("all", ["alice29.txt", "one.dat", "run300.dat"]),
])
def test_chapters_take_the_current_one_unless_told(fixture, tmp_path, chapter, names):
    with arjengine.open(fixture("chapters.arj"), chapter=chapter) as archive:
        assert [e.name for e in archive.entries()] == names
        assert archive.summary().current_chapter == 2
        labels = [e.name for e in archive.entries(labels=True) if e.chapter_label]
        assert labels and all(re.fullmatch(r"<<<\d{3}>>>", name) for name in labels)
        archive.test()
        archive.extract(tmp_path)
    assert sorted(os.listdir(tmp_path)) == names
    with arjengine.open(fixture("chapters.arj")) as archive:
        assert [e.name for e in archive.entries(chapter=chapter)] == names
        with pytest.raises(ValueError):
            archive.entries(chapter=251)


def test_add_on_any_thread_count_writes_the_same_archive(original, tmp_path):
    source = tmp_path / "src"
    source.mkdir()
    names = []
    for i, name in enumerate(["alice29.txt", "docs/fields.c", "alice29.txt"]):
        names.append("f{}.txt".format(i))
        (source / names[-1]).write_bytes(original(name)[i * 100:])
    written = []
    for threads in (1, 4, 0):
        path = tmp_path / "t{}.arj".format(threads)
        with arjengine.create(path) as archive:
            archive.add(names, base_dir=source, threads=threads)
        with arjengine.open(path) as archive:
            written.append([(e.name, e.crc, e.compressed_size) for e in archive])
    assert written[0] == written[1] == written[2]
    with arjengine.create(tmp_path / "bad.arj") as archive:
        for threads in (-1, 65, 2.0):
            with pytest.raises(ValueError):
                archive.add(names, base_dir=source, threads=threads)


def test_a_large_file_is_segmented_by_default_and_classic_on_request(original, tmp_path):
    source = tmp_path / "src"
    source.mkdir()
    text = original("alice29.txt")
    (source / "big.txt").write_bytes((text * (2600000 // len(text) + 1))[:2600000])
    archives = {}
    for threads, segmented in ((1, True), (4, True), (4, False)):
        path = tmp_path / "t{}{}.arj".format(threads, segmented)
        with arjengine.create(path) as archive:
            archive.add(["big.txt"], base_dir=source, threads=threads, segmented=segmented)
        with arjengine.open(path) as archive:
            archive.test()
        archives[threads, segmented] = path.read_bytes()
    assert archives[1, True][-60000:] == archives[4, True][-60000:]
    assert archives[4, True][-60000:] != archives[4, False][-60000:]


def test_code_page_reads_and_writes_names_in_that_dos_page(fixture, tmp_path):
    with arjengine.open(fixture("cp866.arj"), code_page=866) as archive:
        assert [e.name for e in archive.entries()] == ["Привет.txt", "Отчет/Москва.txt"]
        archive.extract(tmp_path / "out")
    assert (tmp_path / "out" / "Отчет" / "Москва.txt").read_bytes() == b"Report.\n"
    # The next session without code_page is back to the default.
    with arjengine.open(fixture("cp866.arj")) as archive:
        assert archive.entries()[0].name == "Åa¿óÑG.txt"
    source = tmp_path / "src"
    source.mkdir()
    (source / "Αθήνα.txt").write_bytes(b"greek\n")
    with arjengine.create(tmp_path / "g.arj", code_page=737) as archive:
        archive.add("Αθήνα.txt", base_dir=source)
    with arjengine.open(tmp_path / "g.arj", code_page=737) as archive:
        assert [e.name for e in archive.entries()] == ["Αθήνα.txt"]
    with pytest.raises(ValueError):
        arjengine.open(fixture("cp866.arj"), code_page=1251)


def test_every_failure_raises_arj_error_and_the_session_goes_on(fixture, tmp_path):
    source = tmp_path / "src"
    source.mkdir()
    (source / "plain.txt").write_bytes(b"plain\n")
    (source / "Жук.txt").write_bytes(b"beetle\n")   # no Cyrillic in Windows-1252
    path = tmp_path / "a.arj"
    with arjengine.create(path) as archive:
        archive.add("plain.txt", base_dir=source)
    before = path.read_bytes()
    with arjengine.open(path) as archive:
        failures = {
            "name outside the page": lambda: archive.add("Жук.txt", base_dir=source),
            "mask outside the page": lambda: archive.extract(tmp_path / "out", "Жук.txt"),
            "comment outside the page": lambda: setattr(archive, "comment", "Жук"),
            "missing file": lambda: archive.add("gone.txt", base_dir=source),
            "extract mask matching nothing": lambda: archive.extract(tmp_path / "out", ["*.txt", "*.c"]),
            "delete mask matching nothing": lambda: archive.delete("*.c"),
            "comment mask matching nothing": lambda: archive.set_entry_comment("*.c", "x"),
            "second session": lambda: arjengine.open(fixture("method1.arj")),
        }
        for what, run in failures.items():
            with pytest.raises(ArjError) as failure:
                run()
            expected = Status.NOT_SUPPORTED if what == "second session" else Status.NOT_FOUND
            assert failure.value.status == expected, what
        assert [e.name for e in archive] == ["plain.txt"] and archive.comment is None
        archive.test()
    assert path.read_bytes() == before and not (tmp_path / "out").exists()
    with pytest.raises(ArjError) as failure:
        arjengine.create(tmp_path / "Жук.arj")
    assert failure.value.status == Status.NOT_FOUND and "cp1252" in str(failure.value)
    with arjengine.open(fixture("method1.arj")):  # no session left open by the failures
        pass


def test_a_missing_engine_library_raises_arj_error(tmp_path):
    script = ("import arjengine\n"
              "try:\n"
              "    arjengine.open('x.arj')\n"
              "except arjengine.ArjError as error:\n"
              "    print(int(error.status), error)\n")
    environment = dict(os.environ, ARJENGINE_LIBRARY=str(tmp_path / "libVkRov40.so.1"),
                       PYTHONPATH=os.path.dirname(os.path.dirname(os.path.abspath(arjengine.__file__))))
    result = subprocess.run([sys.executable, "-c", script], env=environment, cwd=str(tmp_path),
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith("2 ") and "cannot load the ArjEngine library" in result.stdout


def test_add_walks_folders_unless_told(tmp_path):
    tree = tmp_path / "src" / "tree"
    (tree / "d" / "e").mkdir(parents=True)
    for name in ("a.txt", "d/b.txt", "d/e/c.txt"):
        (tree / name).write_bytes(name.encode())
    os.symlink("d", str(tree / "link"))
    with arjengine.create(tmp_path / "walked.arj") as archive:
        archive.add("tree", base_dir=tmp_path / "src")
        names = [e.name for e in archive]
    assert names[:6] == ["tree", "tree/a.txt", "tree/d", "tree/d/b.txt", "tree/d/e", "tree/d/e/c.txt"]
    assert not any(name.startswith("tree/link/") for name in names)   # the link is not entered
    with arjengine.create(tmp_path / "flat.arj") as archive:
        archive.add(["tree", "tree/a.txt"], base_dir=tmp_path / "src", recursive=False)
        assert [e.name for e in archive] == ["tree", "tree/a.txt"]


def test_extract_reports_what_it_kept(fixture, original, tmp_path):
    (tmp_path / "one.dat").write_bytes(b"mine")
    with arjengine.open(fixture("method1.arj")) as archive:
        names = [e.name for e in archive]
        result = archive.extract(tmp_path)
        assert result.kept == ["one.dat"]
        assert result.extracted == [name for name in names if name != "one.dat"]
        again = archive.extract(tmp_path, "*.dat", overwrite=True)
    assert again.kept == [] and "one.dat" in again.extracted
    assert (tmp_path / "one.dat").read_bytes() == original("one.dat")
