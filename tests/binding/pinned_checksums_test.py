#!/usr/bin/env python3
"""The generator refuses a pinned checksum whose signature changed since it was pinned.

Usage: pinned_checksums_test.py <generate.py> <interface definition>

Each row edits a copy of the definition and runs the generator on it: a
changed layout behind a pinned value must stop the build (a stale core would
otherwise pass the first-use check and be called with the wrong layout).
"""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

GENERATOR = ""
DEFINITION = ""


def edited(text: str, old: str, new: str) -> str:
    if text.count(old) != 1:
        raise AssertionError(f"the definition no longer holds exactly one {old!r}")
    return text.replace(old, new)


# (what changes, old text, new text, entry named by the failure or None when the build passes)
CASES = [
    ("an argument of send_message removed",
     "send_message(conversation_id: int64, body: text, reply_to_id: optional int64)",
     "send_message(conversation_id: int64, body: text)",
     "xbind_tavrin_core_checksum_method_fficlient_send_message"),
    ("the result of send_typing changed",
     "send_typing(conversation_id: int64) throws",
     "send_typing(conversation_id: int64) -> bool throws",
     "xbind_tavrin_core_checksum_method_fficlient_send_typing"),
    ("a field added to a record the pinned result carries",
     "record FfiMessage\n",
     "record FfiMessage\n  extra: int64\n",
     "xbind_tavrin_core_checksum_method_fficlient_send_message"),
    ("an argument type of a pinned listener method changed",
     "on_user_profile_updated(user_id: int64, user_name: text)",
     "on_user_profile_updated(user_id: int64, user_name: optional text)",
     "xbind_tavrin_core_checksum_method_ffiwslistener_on_user_profile_updated"),
    ("a pin without the signature it stands for",
     "checksum 70 for ", "checksum 70 # ",
     "xbind_tavrin_core_checksum_method_fficlient_delete_group"),
    ("a signature without a pin changed: its derived checksum follows",
     "pinned_messages(conversation_id: int64)", "pinned_messages(conversation_id: int64, limit: int64)",
     None),
    ("nothing changed", "", "", None),
]


class PinnedChecksums(unittest.TestCase):
    def run_generator(self, text: str) -> subprocess.CompletedProcess:
        with tempfile.TemporaryDirectory() as folder:
            definition = Path(folder) / "tavrin_core.idl"
            definition.write_text(text, encoding="utf-8")
            return subprocess.run([sys.executable, GENERATOR, str(definition), str(Path(folder) / "out"), "all"],
                                  capture_output=True, text=True, check=False)

    def test_cases(self):
        original = Path(DEFINITION).read_text(encoding="utf-8")
        for name, old, new, failing_entry in CASES:
            with self.subTest(name):
                text = edited(original, old, new) if old else original
                done = self.run_generator(text)
                if failing_entry is None:
                    self.assertEqual(done.returncode, 0, done.stderr)
                else:
                    self.assertNotEqual(done.returncode, 0)
                    self.assertIn(failing_entry, done.stderr)
                    self.assertIn("for ", done.stderr)


if __name__ == "__main__":
    GENERATOR, DEFINITION = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
