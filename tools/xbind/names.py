"""C++ spellings shared by both generators."""

import re

CPP_KEYWORDS = {
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char",
    "class", "const", "continue", "default", "delete", "do", "double", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if",
    "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "nullptr",
    "operator", "or", "private", "protected", "public", "register", "return", "short",
    "signed", "sizeof", "static", "struct", "switch", "template", "this", "throw", "true",
    "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void",
    "volatile", "while", "xor",
}


def ident(name: str) -> str:
    """A name usable as a C++ identifier (keywords get a trailing underscore)."""
    return name + "_" if name in CPP_KEYWORDS else name


def camel(name: str) -> str:
    """lower snake case -> lower camel case, digits kept: last_read_at -> lastReadAt."""
    head, *rest = name.split("_")
    return head + "".join(part[:1].upper() + part[1:] for part in rest)


def upper_camel(name: str) -> str:
    """A case name as a C++ type: approvalRequired -> ApprovalRequired."""
    return name[:1].upper() + name[1:]


def upper_snake(name: str) -> str:
    return re.sub(r"[^A-Za-z0-9]", "_", name).upper()
