#!/usr/bin/env python3
"""The application's records leave required fields without a default.

Usage: record_fields_test.py <generate.py> <interface definition>

A required field without a default is what makes the compiler report an
initialiser that leaves it out (or a field added to the definition later);
an optional field starts empty, so leaving it out stays legal.
"""

import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

GENERATOR = ""
DEFINITION = ""

# A record of every kind of field: (declaration in the definition, declaration in app_types.hpp)
FIELDS = [
    ("count: int64", "std::int64_t count;"),
    ("flag: bool", "bool flag;"),
    ("name: text", "std::string name;"),
    ("data: bytes", "std::vector<std::uint8_t> data;"),
    ("items: list of int64", "std::vector<std::int64_t> items;"),
    ("pair: FfiKeyPair", "FfiKeyPair pair;"),
    ("note: optional text", "std::optional<std::string> note{};"),
    ("limit: optional int64", "std::optional<std::int64_t> limit{};"),
]


def record_body(header: str, name: str) -> str:
    found = re.search(r"struct " + name + r" \{\n(.*?)\n  friend", header, re.S)
    if not found:
        raise AssertionError(f"{name} is not in the generated header")
    return found.group(1)


class RecordFields(unittest.TestCase):
    def generated_header(self, text: str) -> str:
        with tempfile.TemporaryDirectory() as folder:
            definition = Path(folder) / "tavrin_core.idl"
            definition.write_text(text, encoding="utf-8")
            out = Path(folder) / "out"
            done = subprocess.run([sys.executable, GENERATOR, str(definition), str(out), "app"],
                                  capture_output=True, text=True, check=False)
            self.assertEqual(done.returncode, 0, done.stderr)
            return (out / "app_types.hpp").read_text(encoding="utf-8")

    def test_required_fields_have_no_default(self):
        original = Path(DEFINITION).read_text(encoding="utf-8")
        fields = "".join(f"  {declared}\n" for declared, _ in FIELDS)
        header = self.generated_header(original + "\nrecord FfiEveryField\n" + fields)
        body = record_body(header, "FfiEveryField")
        for declared, generated in FIELDS:
            with self.subTest(declared):
                self.assertIn(f"  {generated}\n", body + "\n")

    def test_no_record_of_the_definition_defaults_a_required_field(self):
        text = Path(DEFINITION).read_text(encoding="utf-8")
        header = self.generated_header(text)
        records = re.findall(r"^record (\w+)$", text, re.M)
        self.assertTrue(records)
        for name in records:
            body = record_body(header, name)
            for line in body.splitlines():
                with self.subTest(f"{name}: {line.strip()}"):
                    self.assertEqual(line.endswith("{};"), line.lstrip().startswith("std::optional<"))


if __name__ == "__main__":
    GENERATOR, DEFINITION = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
