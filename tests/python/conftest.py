"""Shared set-up of the binding's tests: the fixtures and their manifest."""
import csv
import os

import pytest

FIXTURES = os.environ.get("ARJ_TEST_FIXTURES") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "data", "fixtures")


@pytest.fixture
def fixture():
    """fixture("name.arj"): the path of a reference archive."""
    return lambda name: os.path.join(FIXTURES, "archives", name)


@pytest.fixture
def original():
    """original("docs/fields.c"): the bytes of a file the archives hold."""
    def read(name):
        with open(os.path.join(FIXTURES, "originals", name), "rb") as source:
            return source.read()
    return read


@pytest.fixture
def manifest():
    """manifest("name.arj"): the manifest's rows of the archive's entries."""
    def rows(archive):
        with open(os.path.join(FIXTURES, "MANIFEST.tsv"), newline="") as table:
            lines = [line for line in table if not line.startswith("#")]
        return [row for row in csv.reader(lines, delimiter="\t")
                if row[0] == archive and not row[1].startswith("main")]
    return rows
