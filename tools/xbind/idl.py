"""Reads the interface definition (ffi/tavrin_core.idl) into a small model.

The model is shared by the generators of both sides; nothing here knows C++.
"""

from __future__ import annotations

import hashlib
import re
from dataclasses import dataclass, field

PRIMITIVES = {"int64", "uint64", "uint32", "uint8", "float32", "float64", "bool"}
BUFFER_WORDS = {"text", "bytes"}


@dataclass(frozen=True)
class Type:
    """A type word: a primitive, text, bytes, optional/list of a type, or a name."""

    word: str  # primitive word, "text", "bytes", "optional", "list", or a type name
    inner: "Type | None" = None

    def __str__(self) -> str:
        if self.word == "optional":
            return f"optional {self.inner}"
        if self.word == "list":
            return f"list of {self.inner}"
        return self.word

    @property
    def is_primitive(self) -> bool:
        return self.word in PRIMITIVES

    @property
    def is_named(self) -> bool:
        return self.word not in PRIMITIVES | BUFFER_WORDS | {"optional", "list"}


@dataclass
class Field:
    name: str
    type: Type


@dataclass
class Record:
    name: str
    fields: list[Field]


@dataclass
class Case:
    name: str
    fields: list[Field]


@dataclass
class Enum:
    name: str
    cases: list[Case]
    is_error: bool = False

    @property
    def is_plain(self) -> bool:
        return not self.is_error and all(not c.fields for c in self.cases)


@dataclass
class Operation:
    kind: str  # "constructor", "method", "func", "listener"
    owner: str | None  # object or callback name, None for free functions
    name: str
    args: list[Field]
    result: Type | None
    throws: str | None
    pinned_checksum: int | None
    pinned_for: str | None = None  # digest of the signature the pinned value stands for
    checksum: int = 0

    @property
    def checksum_symbol(self) -> str:
        owner = (self.owner or "").lower()
        if self.kind == "func":
            return f"xbind_tavrin_core_checksum_func_{self.name}"
        if self.kind == "constructor":
            return f"xbind_tavrin_core_checksum_constructor_{owner}_{self.name}"
        return f"xbind_tavrin_core_checksum_method_{owner}_{self.name}"

    @property
    def entry_symbol(self) -> str:
        owner = (self.owner or "").lower()
        if self.kind == "func":
            return f"xbind_tavrin_core_fn_func_{self.name}"
        if self.kind == "constructor":
            return f"xbind_tavrin_core_fn_constructor_{owner}_{self.name}"
        return f"xbind_tavrin_core_fn_method_{owner}_{self.name}"


@dataclass
class Interface:
    records: dict[str, Record] = field(default_factory=dict)
    enums: dict[str, Enum] = field(default_factory=dict)
    objects: dict[str, list[Operation]] = field(default_factory=dict)
    functions: list[Operation] = field(default_factory=list)
    callback_name: str = ""
    listener: list[Operation] = field(default_factory=list)

    def type_of(self, name: str) -> Record | Enum:
        if name in self.records:
            return self.records[name]
        return self.enums[name]

    def constructors(self) -> list[Operation]:
        return [op for ops in self.objects.values() for op in ops if op.kind == "constructor"]

    def methods(self, obj: str) -> list[Operation]:
        return [op for op in self.objects[obj] if op.kind == "method"]

    def all_operations(self) -> list[Operation]:
        ops = list(self.functions)
        for obj_ops in self.objects.values():
            ops += obj_ops
        return ops + self.listener

    def checksum_order(self) -> list[Operation]:
        """The order in which the app's first-use check compares checksums."""
        objects = list(self.objects)
        ordered = sorted(self.functions, key=lambda op: op.name.encode())
        for obj in objects:
            ordered += sorted(self.methods(obj), key=lambda op: op.name.encode())
        ordered += self.constructors()
        return ordered + self.listener


class DefinitionError(Exception):
    pass


_NAME = r"[A-Za-z_][A-Za-z0-9_]*"
_SIGNATURE = re.compile(
    rf"^(?P<name>{_NAME})\((?P<args>[^)]*)\)"
    rf"(?:\s*->\s*(?P<result>[A-Za-z0-9_ ]+?))?"
    rf"(?:\s+throws\s+(?P<throws>{_NAME}))?"
    rf"(?:\s+checksum\s+(?P<checksum>\d+)(?:\s+for\s+(?P<pinned_for>[0-9a-f]+))?)?\s*$"
)


def parse_type(text: str) -> Type:
    text = text.strip()
    if text.startswith("optional "):
        return Type("optional", parse_type(text[len("optional "):]))
    if text.startswith("list of "):
        return Type("list", parse_type(text[len("list of "):]))
    if not re.fullmatch(_NAME, text):
        raise DefinitionError(f"not a type: {text!r}")
    return Type(text)


def parse_fields(text: str) -> list[Field]:
    fields = []
    for part in filter(None, (p.strip() for p in text.split(","))):
        name, sep, type_text = part.partition(":")
        if not sep:
            raise DefinitionError(f"field without a type: {part!r}")
        fields.append(Field(name.strip(), parse_type(type_text)))
    return fields


def parse_signature(line: str, kind: str, owner: str | None) -> Operation:
    match = _SIGNATURE.match(line)
    if not match:
        raise DefinitionError(f"not a signature: {line!r}")
    result = match["result"]
    checksum = match["checksum"]
    return Operation(
        kind=kind,
        owner=owner,
        name=match["name"],
        args=parse_fields(match["args"]),
        result=parse_type(result) if result else None,
        throws=match["throws"],
        pinned_checksum=int(checksum) if checksum else None,
        pinned_for=match["pinned_for"],
    )


def parse(text: str) -> Interface:
    interface = Interface()
    block: tuple[str, str | None] | None = None
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].rstrip()
        if not line:
            continue
        try:
            if not line.startswith(" "):
                word, _, name = line.partition(" ")
                block = (word, name.strip() or None)
                if word == "record":
                    interface.records[name] = Record(name, [])
                elif word in ("enum", "error"):
                    interface.enums[name] = Enum(name, [], is_error=word == "error")
                elif word == "object":
                    interface.objects[name] = []
                elif word == "callback":
                    interface.callback_name = name
                elif word != "functions":
                    raise DefinitionError(f"unknown block {word!r}")
                continue
            if block is None:
                raise DefinitionError("indented line outside a block")
            line = line.strip()
            word, name = block
            if word == "record":
                interface.records[name].fields += parse_fields(line)
            elif word in ("enum", "error"):
                case_name, _, rest = line.partition("(")
                fields = parse_fields(rest.rstrip(")")) if rest else []
                interface.enums[name].cases.append(Case(case_name.strip(), fields))
            elif word == "object":
                kind, _, signature = line.partition(" ")
                if kind not in ("constructor", "method"):
                    raise DefinitionError(f"unknown member kind {kind!r}")
                interface.objects[name].append(parse_signature(signature, kind, name))
            elif word == "functions":
                interface.functions.append(parse_signature(line, "func", None))
            elif word == "callback":
                interface.listener.append(parse_signature(line, "listener", name))
        except DefinitionError as error:
            raise DefinitionError(f"line {number}: {error}") from None
    _check(interface)
    _assign_checksums(interface)
    return interface


def _check(interface: Interface) -> None:
    known = set(interface.records) | set(interface.enums) | set(interface.objects)
    known.add(interface.callback_name)

    def check_type(t: Type, where: str) -> None:
        if t.inner is not None:
            check_type(t.inner, where)
        elif t.is_named and t.word not in known:
            raise DefinitionError(f"{where}: unknown type {t.word}")

    for record in interface.records.values():
        for f in record.fields:
            check_type(f.type, record.name)
    for enum in interface.enums.values():
        for case in enum.cases:
            for f in case.fields:
                check_type(f.type, enum.name)
    for op in interface.all_operations():
        for f in op.args:
            check_type(f.type, op.name)
        if op.result:
            check_type(op.result, op.name)
        if op.throws and op.throws not in interface.enums:
            raise DefinitionError(f"{op.name}: unknown error {op.throws}")


def _shape(interface: Interface, t: Type, seen: frozenset[str] = frozenset()) -> str:
    """The type with every record and enum spelt out, so a changed layout shows."""
    if t.inner is not None:
        return f"{t.word}<{_shape(interface, t.inner, seen)}>"
    if not t.is_named or t.word in seen or t.word in interface.objects:
        return t.word
    if t.word == interface.callback_name:
        return t.word
    seen = seen | {t.word}
    declared = interface.type_of(t.word)
    if isinstance(declared, Record):
        inner = ",".join(f"{f.name}:{_shape(interface, f.type, seen)}" for f in declared.fields)
        return f"{t.word}{{{inner}}}"
    cases = []
    for case in declared.cases:
        inner = ",".join(f"{f.name}:{_shape(interface, f.type, seen)}" for f in case.fields)
        cases.append(f"{case.name}({inner})")
    return f"{t.word}[{'|'.join(cases)}]"


def signature_text(interface: Interface, op: Operation) -> str:
    args = ",".join(f"{a.name}:{_shape(interface, a.type)}" for a in op.args)
    result = _shape(interface, op.result) if op.result else "-"
    throws = _shape(interface, Type(op.throws)) if op.throws else "-"
    return f"{op.kind} {op.owner or ''}.{op.name}({args})->{result}!{throws}"


def stable_hash16(text: str) -> int:
    """FNV-1a over the UTF-8 bytes, folded to 16 bits."""
    value = 0x811C9DC5
    for byte in text.encode():
        value = ((value ^ byte) * 0x01000193) & 0xFFFFFFFF
    return (value >> 16) ^ (value & 0xFFFF)


def signature_digest(interface: Interface, op: Operation) -> str:
    """What a pinned checksum records of the signature it was pinned for."""
    return hashlib.sha256(signature_text(interface, op).encode()).hexdigest()[:16]


def _assign_checksums(interface: Interface) -> None:
    for op in interface.all_operations():
        if op.pinned_checksum is None:
            op.checksum = stable_hash16(signature_text(interface, op))
            continue
        # A pinned value must change with the layout it stands for, or a stale
        # library would pass the first-use check and be called with the wrong one.
        digest = signature_digest(interface, op)
        if op.pinned_for is None:
            raise DefinitionError(
                f"{op.checksum_symbol}: checksum {op.pinned_checksum} is pinned without the "
                f"signature it stands for; write 'checksum {op.pinned_checksum} for {digest}'")
        if op.pinned_for != digest:
            raise DefinitionError(
                f"{op.checksum_symbol}: the signature changed since checksum {op.pinned_checksum} "
                f"was pinned for it ({op.pinned_for}, now {digest}); pin a new value "
                f"'checksum N for {digest}' or drop the pin")
        op.checksum = op.pinned_checksum


def load(path: str) -> Interface:
    with open(path, encoding="utf-8") as handle:
        return parse(handle.read())
