"""Names the catalogue does not know, and the closest names it does.

The closeness rule is the velmo tool's, so both suggest the same names: the
number of letters to insert, delete, change or swap with a neighbour, letter
case ignored (ASCII letters only, as the catalogue folds them); a name
qualifies within 1 edit for up to 3 letters typed, 2 for up to 7, else 3. Up
to three names, nearest first, catalogue order among equals.
"""
from __future__ import annotations

from typing import List

MAX_SUGGESTIONS = 3

_UPPER = {c: c - 32 for c in range(ord("a"), ord("z") + 1)}


def upper_key(name: str) -> str:
    """The name with a to z upper-cased and every other character kept."""
    return name.translate(_UPPER)


def edit_distance(a: str, b: str) -> int:
    """Insertions, deletions, changes and swaps of neighbours that turn a into b."""
    n, m = len(a), len(b)
    d = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n + 1):
        d[i][0] = i
    for j in range(m + 1):
        d[0][j] = j
    for i in range(1, n + 1):
        for j in range(1, m + 1):
            change = 0 if a[i - 1] == b[j - 1] else 1
            d[i][j] = min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change)
            if i > 1 and j > 1 and a[i - 1] == b[j - 2] and a[i - 2] == b[j - 1]:
                d[i][j] = min(d[i][j], d[i - 2][j - 2] + 1)
    return d[n][m]


def allowed_edits(typed_length: int) -> int:
    if typed_length <= 3:
        return 1
    if typed_length <= 7:
        return 2
    return 3


def similar_names(typed: str, names: List[str]) -> List[str]:
    """Up to three of ``names`` (catalogue order) closest to ``typed``."""
    wanted = upper_key(typed)
    allowed = allowed_edits(len(wanted))
    close = []
    for number, name in enumerate(names):
        distance = edit_distance(wanted, upper_key(name))
        if distance <= allowed:
            close.append((distance, number, name))
    close.sort()
    return [name for _, _, name in close[:MAX_SUGGESTIONS]]


def unknown_variable_text(typed: str, names: List[str]) -> str:
    """"unknown variable 'KVPP' (did you mean KPP, KVP, KIP?)", or without the
    parenthesis when no name is close."""
    text = f"unknown variable '{typed}'"
    similar = similar_names(typed, names)
    if similar:
        text += f" (did you mean {', '.join(similar)}?)"
    return text
