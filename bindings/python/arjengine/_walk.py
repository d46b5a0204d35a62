"""The paths add() hands the engine: each path given, and with recursive
everything below a folder, as arjx -r walks it."""
import os
from typing import Iterable, List


def expand(paths: Iterable[str], root: str, recursive: bool) -> List[str]:
    """The paths in the order given, each folder followed (when recursive) by
    what lies below it, names sorted; a link to a folder is listed itself and
    not entered.  A path that comes twice is listed once."""
    listed: List[str] = []
    seen = set()

    def take(path: str) -> None:
        key = os.path.normpath(path)
        if key in seen:
            return
        seen.add(key)
        listed.append(path)
        full = os.path.join(root, path)
        if recursive and os.path.isdir(full) and not os.path.islink(full):
            for name in sorted(os.listdir(full)):
                take(os.path.join(path, name))

    for path in paths:
        take(path)
    return listed
