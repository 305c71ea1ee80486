#!/usr/bin/env python3
"""Generates both sides of the core's C boundary from the interface definition.

Usage: generate.py <definition> <output folder> core|app|all

Writes only files whose content changed, so a rebuild after touching the
definition recompiles only what it must.
"""

import sys
from pathlib import Path

# The build must not write into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))

import app_side  # noqa: E402
import core_side  # noqa: E402
import idl  # noqa: E402


def main(argv: list[str]) -> int:
    if len(argv) != 4 or argv[3] not in ("core", "app", "all"):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        interface = idl.load(argv[1])
    except idl.DefinitionError as error:
        print(f"{argv[1]}: {error}", file=sys.stderr)
        return 1
    files = {}
    if argv[3] in ("core", "all"):
        files.update(core_side.outputs(interface))
    if argv[3] in ("app", "all"):
        files.update(app_side.outputs(interface))
    folder = Path(argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        path = folder / name
        if not path.exists() or path.read_text(encoding="utf-8") != text:
            path.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
