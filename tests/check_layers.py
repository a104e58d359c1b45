#!/usr/bin/env python3
"""Fails when an include in src/ points up the layers, or leads where the layers cannot judge it.

The folders of src/, from the top, are shell, online/device, online/service, online/protocol,
screens, match, roster, ui, font, platform; each leans only on its own folder and those below
it. The online matches are three folders of src/online/, each a layer of its own; the device
and the match service share only the protocol, so neither includes the other, and neither the
service nor the protocol includes a screen (APART). Files straight in src/online/ that are not
C++ (its build list) have no rank and include nothing. An include is resolved as the
compiler resolves it: beside the including file first, then from src/, with `..` taken
out, so "../shell/x.h" counts as shell. A file in a folder not in the list, or an include
that ends outside src/ or in such a folder, fails too: an unknown place has no rank.

Usage: check_layers.py ROOT   (the repository; src/ is read below it)
"""
import os
import re
import sys

LAYERS = ["shell", "online/device", "online/service", "online/protocol", "screens", "match", "roster", "ui", "font", "platform"]
APART = {("online/device", "online/service"), ("online/service", "screens"), ("online/protocol", "screens")}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def folder_of(path, src):
    """The first folder under src/ of a normalised path, or None outside src/."""
    relative = os.path.relpath(path, src)
    if relative == os.pardir or relative.startswith(os.pardir + os.sep) or os.path.isabs(relative):
        return None
    parts = relative.split(os.sep)
    if len(parts) < 2:
        return ""
    # src/online/ is split in layers of its own; a file straight in it has none.
    if parts[0] == "online":
        return "online/" + parts[1] if len(parts) > 2 else "online"
    return parts[0]


def resolve(including, name, src):
    """Where the compiler finds a quoted include: beside the file, else below src/."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if os.path.exists(beside):
        return beside
    return os.path.normpath(os.path.join(src, name))


def problems(root):
    src = os.path.normpath(os.path.join(root, "src"))
    found = []
    for folder, _, files in os.walk(src):
        for file_name in sorted(files):
            path = os.path.join(folder, file_name)
            own = folder_of(path, src)
            shown = os.path.relpath(path, root)
            if own == "online" and not file_name.endswith((".h", ".cpp")):
                continue
            if own not in LAYERS:
                found.append(f"{shown}: folder '{own}' is not a layer")
                continue
            with open(path, encoding="utf-8", errors="replace") as text:
                content = text.read()
            for match in INCLUDE.finditer(content):
                name = match.group(1)
                target = folder_of(resolve(path, name, src), src)
                if target is None:
                    found.append(f'{shown}: "{name}" leads outside src/')
                elif target not in LAYERS:
                    found.append(f"{shown}: \"{name}\" is in folder '{target}', not a layer")
                elif LAYERS.index(target) < LAYERS.index(own):
                    found.append(f'{shown}: upward include "{name}" ({own} -> {target})')
                elif (own, target) in APART:
                    found.append(f'{shown}: include "{name}" across parts kept apart ({own} -> {target})')
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    if not os.path.isdir(os.path.join(root, "src")):
        print(f"no src/ folder under {root}")
        return 1
    found = problems(root)
    for line in found:
        print(line)
    if found:
        print("src/ layers must point down only: " + " ".join(LAYERS))
        return 1
    print("every include in src/ points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
