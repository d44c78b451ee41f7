#!/usr/bin/env python3
"""Holds every #include "..." of src/ to the layering of its folders.

Each folder is one library of src/CMakeLists.txt and may include only its own headers and those
of the folders it builds on, listed below. A wrong include would still compile, since every
library shares the one include root, so this check is what makes it fail. The disk services'
listing part (platform/disk/listing) is theirs alone; the content check (platform/disk/content)
is a library of its own above them.

Usage: check_includes.py SRC_DIR   (exit 1 and one line per wrong include)
"""
import os
import re
import sys

# folder: the folders it builds on, directly or through another one.
BUILDS_ON = {
    "platform/base": [],
    "platform/plane": ["platform/base"],
    "platform/disk": ["platform/plane", "platform/base"],
    "platform/disk/content": ["platform/disk", "platform/plane", "platform/base"],
    "platform/machine": ["platform/plane", "platform/base", "platform/disk"],
    "platform/terminal": ["platform/machine", "platform/plane", "platform/base"],
    "platform/scripted": ["platform/machine", "platform/plane", "platform/base"],
    "screen": ["platform/machine", "platform/plane", "platform/base"],
    "input": ["screen", "platform/machine", "platform/plane", "platform/base"],
    "catalog": ["input", "screen", "platform/disk", "platform/machine", "platform/plane",
                "platform/base"],
    "search": ["catalog", "input", "screen", "platform/disk/content", "platform/disk", "platform/machine",
               "platform/plane", "platform/base"],
    "lists": ["search", "catalog", "input", "screen", "platform/machine", "platform/plane",
              "platform/base"],
    "fileops": ["search", "catalog", "input", "screen", "platform/disk/content", "platform/disk",
                "platform/machine", "platform/plane", "platform/base"],
    "help": ["catalog", "input", "screen", "platform/disk", "platform/machine", "platform/plane",
             "platform/base"],
    "shell": ["fileops", "lists", "help", "search", "catalog", "input", "screen", "platform/disk",
              "platform/machine", "platform/plane", "platform/base"],
    "app": ["shell", "platform/terminal", "platform/machine", "platform/plane", "platform/base"],
}
PRIVATE_PARTS = {"platform/disk/listing": "platform/disk"}


def folder_of(path):
    """The library folder a path under src/ belongs to, and the private part it lies in."""
    parts = path.split("/")
    for depth in (3, 2, 1):
        name = "/".join(parts[:depth])
        if name in PRIVATE_PARTS:
            return PRIVATE_PARTS[name], name
        if name in BUILDS_ON:
            return name, None
    return None, None


def main():
    src = sys.argv[1]
    wrong = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(root, name), src)
            owner, _ = folder_of(path)
            if owner is None:
                wrong.append(f"{path}: lies in no library folder")
                continue
            with open(os.path.join(root, name), encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
                    m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                    if not m:
                        continue
                    target, part = folder_of(m.group(1))
                    if target is None:
                        wrong.append(f"{path}:{number}: {m.group(1)} lies in no library folder")
                    elif part is not None and owner != target:
                        wrong.append(f"{path}:{number}: {m.group(1)} is the private part of {target}")
                    elif target != owner and target not in BUILDS_ON[owner]:
                        wrong.append(f"{path}:{number}: {owner} does not build on {target}")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
