#!/usr/bin/env python3
# Writes the three reference books (wiring, circuits, procedures) under
# assets/ from the content modules beside this script:
#   python3 tools/books/make_books.py
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import circuits_content  # noqa: E402
import procedures_content  # noqa: E402
import wiring_content  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
for name, module in (("wiring/wiring.json", wiring_content), ("circuits/circuits.json", circuits_content),
                     ("procedures/procedures.json", procedures_content)):
    path = os.path.join(ROOT, "assets", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(module.build(), f, ensure_ascii=False, indent=1)
        f.write("\n")
    print("wrote", path)
